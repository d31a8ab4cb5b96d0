/*
 * Loads the game data file into one block (mapped, or read whole) and walks its chunks in two
 * passes over the shared state g_wad. Code_LoadFromWad runs pass 1, which reads only STRG, the
 * header chunks, CODE and VARI. Wad_ProcessChunks runs pass 2: it empties the resource modules and
 * hands each chunk to its reader through kRoutes, then reports the first unknown chunk once the
 * walk is over. In pass 2, TPAG must come before TXTR, because TXTR_Load makes the textures and
 * then writes their ids into the texture-page entries in the block itself. The Wad_ accessors
 * check every offset against the block, and Wad_Fail keeps only the first error until
 * Wad_ClearError.
 */
#include "resources/game_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "platform/mapped_file.h"
#include "resources/chunk_hooks.h"
#include "resources/code_link.h"
#include "resources/game_header.h"
#include "resources/options.h"
#include "resources/room_order.h"

namespace {

// The magic sits at offset 0 and the length word at 4; CheckContainer compares that word with the
// block length minus these 8 bytes.
constexpr uint32_t kContainerHeaderSize = 8;  // magic + length word
// A chunk's data starts right after its 8-byte header, at the header position + 8.
constexpr uint32_t kChunkHeaderSize = 8;      // id + size
// Wad_LengthForGraphics adds this to the length whenever a block exists; for example, a 1000-byte
// block gives 1128.
constexpr uint32_t kLengthForGraphicsExtra = 128;
// VARI and FUNC are runs of 12-byte records {name, occurrence count, first occurrence}.
constexpr uint32_t kLinkRecordSize = 12;
// An occurrence: an instruction word and the operand that linking rewrites.
constexpr uint32_t kOccurrenceBytes = 8;
// A TXTR entry: u32 flags, u32 offset of the encoded image.
constexpr uint32_t kTextureEntrySize = 8;
// A texture-page entry is eleven 16-bit fields; the eleventh is the texture.
constexpr uint32_t kTexturePageEntrySize = 22;
// The byte offset of the eleventh 16-bit field (10 x 2); PatchTexturePages overwrites it in place.
constexpr uint32_t kTexturePageTextureField = 20;
// snprintf and vsnprintf cut longer messages to fit, so g_error always stays terminated.
constexpr size_t kErrorSize = 512;

// Each id is compared with the raw u32 read from a chunk header.
constexpr uint32_t kIdSTRG = Wad_ChunkId("STRG");
constexpr uint32_t kIdGEN7 = Wad_ChunkId("GEN7");
constexpr uint32_t kIdGEN8 = Wad_ChunkId("GEN8");
constexpr uint32_t kIdGENL = Wad_ChunkId("GENL");
constexpr uint32_t kIdCODE = Wad_ChunkId("CODE");
constexpr uint32_t kIdVARI = Wad_ChunkId("VARI");
constexpr uint32_t kIdFUNC = Wad_ChunkId("FUNC");
constexpr uint32_t kIdTPAG = Wad_ChunkId("TPAG");
constexpr uint32_t kIdTXTR = Wad_ChunkId("TXTR");
// The largest game file read (lengths are signed 32-bit).
constexpr size_t kMaxFileLength = INT32_MAX - 1;
// The file's first four bytes must equal one of these two words; any other value makes
// Wad_ReadGameFile say the file is not a game data file.
constexpr uint32_t kMagicForward = Wad_ChunkId("FORM");
constexpr uint32_t kMagicReversed = Wad_ChunkId("MROF");

// Everything the loader knows about the current block; one instance, g_wad, serves every function
// here.
struct LoaderState {
    // The block may be the caller's (from Wad_UseBlock, not owned) or one read here (owned); only
    // an owned block is released.
    uint8_t* block = nullptr;
    uint32_t length = 0;
    bool owned = false;  // read by Wad_ReadGameFile: freed by Wad_Free
    MappedFile mapped;   // the owned block, when it is the file mapped
    // 0 until a header chunk is seen; pass 1 sets kWadFormatNew, and a GEN7 or GENL chunk in pass
    // 2 sets kWadFormatOld.
    int formatVersion = 0;
    // The STRG list, stored only after every record in it was checked; Wad_StringAt reads through
    // it.
    WadList strings;
    bool precompiled = false;
    WadList code;
    WadChunk codeChunk;
    // Set by the TPAG reader; TXTR_Load refuses a non-empty TXTR while haveTexturePages is false.
    WadList texturePages;
    bool haveTexturePages = false;
    // Indexed by TXTR slot, with -1 for an empty slot.
    int* textureIds = nullptr;  // memory-manager block of textureCount ids
    uint32_t textureCount = 0;
};

LoaderState g_wad;
char g_error[kErrorSize] = "";

// memcpy allows an unaligned offset; the value comes out in host byte order.
uint32_t LoadU32(const uint8_t* p) {
    uint32_t value;
    memcpy(&value, p, sizeof value);
    return value;
}

// The four characters of an id for the console; anything unprintable shows as '?'.
struct IdText {
    char text[5];
};
// Byte i of the id, taken from bits 8*i, becomes text[i]; for example, 0x00414243 shows as "CBA?",
// because the zero top byte is unprintable.
IdText IdToText(uint32_t id) {
    IdText out{};
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>((id >> (8 * i)) & 0xff);
        out.text[i] = (c >= 32 && c < 127) ? c : '?';
    }
    return out;
}

// A file that cannot be read is not a damaged one: its own message.
bool FailToRead(const char* path) {
    // Writes g_error directly, so this message has no "damaged" prefix and replaces any earlier
    // error.
    snprintf(g_error, sizeof g_error, "The game data file %s cannot be read", path);
    dbg_csol.Output("%s\n", g_error);
    return false;
}

// Also resets the count, so Wad_TextureId returns -1 for every index afterwards.
void FreeTextureIds() {
    MEM_FREE(g_wad.textureIds);
    g_wad.textureIds = nullptr;
    g_wad.textureCount = 0;
}

// Lets go of the block the loader read.  Texture images may still be being
// decoded from it: that stops first.
void ReleaseBlock() {
    // Runs even for a block that is not owned, and before any freeing, so no decoding goes on
    // reading released memory.
    ChunkHook_EndTextures();
    // A caller's block is left alone.
    if (!g_wad.owned) return;
    // A non-null mapping means the block came from Platform_MapFile; otherwise it came from the
    // memory manager.
    if (g_wad.mapped.bytes != nullptr) {
        Platform_UnmapFile(&g_wad.mapped);
    } else {
        MEM_FREE(g_wad.block);
    }
    // The block pointer stays as it is; Wad_UseBlock and Wad_Free set it next.
    g_wad.owned = false;
}

// Forgets what the passes kept about the block (not the block itself).
void ResetPassState() {
    // Leaves block, length and owned untouched, so a pass can start again on the same block.
    g_wad.formatVersion = 0;
    g_wad.strings = {};
    g_wad.precompiled = false;
    g_wad.code = {};
    g_wad.codeChunk = {};
    g_wad.texturePages = {};
    g_wad.haveTexturePages = false;
    FreeTextureIds();
    Wad_ForgetKeptChunks();
}

// The container: the length word must match the block, and the block must
// hold more than the container header.
bool CheckContainer() {
    if (g_wad.block == nullptr) return Wad_Fail("no game data file was read");
    // At least one byte must follow the header; an 8-byte file fails here.
    if (g_wad.length <= kContainerHeaderSize)
        return Wad_Fail("the file is only %u bytes long", g_wad.length);
    // For example, a 100-byte block must state 92.
    uint32_t stated = LoadU32(g_wad.block + 4);
    if (stated != g_wad.length - kContainerHeaderSize)
        return Wad_Fail("its length word says %u bytes follow, but %u do", stated,
                        g_wad.length - kContainerHeaderSize);
    return true;
}

// Calls visit(chunk) for every chunk in file order.  A chunk header cut short
// or a size running past the end is a damaged file; so is a visit that fails,
// which also stops the walk.
template <typename Visit>
bool WalkChunks(Visit visit) {
    if (!CheckContainer()) return false;
    // The first chunk header follows the container header directly.
    uint32_t position = kContainerHeaderSize;
    while (position < g_wad.length) {
        // position < length here, so this subtraction cannot wrap.
        uint32_t left = g_wad.length - position;
        if (left < kChunkHeaderSize) return Wad_Fail("the chunk header at offset %u is cut short", position);
        WadChunk chunk;
        chunk.id = LoadU32(g_wad.block + position);
        chunk.size = LoadU32(g_wad.block + position + 4);
        chunk.offset = position + kChunkHeaderSize;
        // The size is compared with what is left rather than by adding to the offset, which could
        // overflow; at length 100 and position 90, at most 2 data bytes fit.
        if (chunk.size > left - kChunkHeaderSize)
            return Wad_Fail("chunk %s at offset %u says it holds %u bytes, but only %u are left",
                            IdToText(chunk.id).text, position, chunk.size, left - kChunkHeaderSize);
        if (!visit(chunk)) return false;
        // The next header starts right after this chunk's data, with no padding.
        position = chunk.offset + chunk.size;
    }
    return true;
}

// ---- Pass 1 --------------------------------------------------------------------

// Every STRG slot must hold a whole string record inside the chunk: u32
// length, the characters, and the terminator right after them.
bool CheckStringRecords(const WadChunk& chunk, const WadList& list) {
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t slot = Wad_ListSlot(list, i);
        // Offset 0 marks an empty slot.
        if (slot == 0) continue;
        uint32_t length = 0;
        // Contains keeps the length word inside STRG, not merely inside the block.
        if (!chunk.Contains(slot, 4) || !Wad_ReadU32(slot, &length))
            return Wad_Fail("string %u of the STRG chunk lies outside the chunk", i);
        // Computed in 64 bits so a huge length cannot wrap; a length of 5 needs 10 bytes, with the
        // terminator at slot + 9.
        uint64_t record = 4ull + length + 1;
        // Contains is checked first, so the terminator is read only within the chunk.
        if (!chunk.Contains(slot, record) || g_wad.block[slot + 4 + length] != 0)
            return Wad_Fail("string %u of the STRG chunk is not terminated inside the chunk", i);
    }
    return true;
}

bool Pass1Strings(const WadChunk& chunk) {
    dbg_csol.Output("ID_STRG\n");
    WadList list;
    if (!Wad_CheckList(chunk, &list) || !CheckStringRecords(chunk, list)) return false;
    g_wad.strings = list;
    return true;
}

bool Pass1Header(const WadChunk& chunk) {
    dbg_csol.Output("Get Header Information\n");
    // The format version is set, and the builtins registered, only after the header pass succeeds.
    if (!Game_HeaderPass1(chunk)) return false;
    g_wad.formatVersion = kWadFormatNew;
    dbg_csol.Output("InitQSLFunctions\n");
    ChunkHook_RegisterBuiltins();
    return true;
}

bool Pass1Code(const WadChunk& chunk) {
    dbg_csol.Output("Code_Load()\n");
    // Set before the list check; pass 2 then requires Code_VerifyEntries to succeed.
    g_wad.precompiled = true;
    WadList list;
    if (!Wad_CheckList(chunk, &list)) return false;
    g_wad.code = list;
    // Kept so that Wad_CodeOperand and Wad_OccurrenceCountFits can bound occurrences by the CODE
    // chunk.
    g_wad.codeChunk = chunk;
    return ChunkHook_Code(chunk);
}

bool CheckLinkRecords(const WadChunk& chunk) {
    // For example, 36 bytes (three records) pass and 40 bytes fail.
    if (chunk.size % kLinkRecordSize != 0)
        return Wad_Fail("the %s chunk's size %u is not a whole number of %u-byte records", IdToText(chunk.id).text,
                        chunk.size, kLinkRecordSize);
    return true;
}

bool Pass1Variables(const WadChunk& chunk) {
    dbg_csol.Output("VARI_Load()\n");
    return CheckLinkRecords(chunk) && ChunkHook_Variables(chunk);
}

bool Pass1Chunk(const WadChunk& chunk) {
    // Pass 1 skips empty chunks of any id; ids not listed below are left for pass 2.
    if (chunk.size == 0) return true;
    switch (chunk.id) {
        case kIdSTRG: return Pass1Strings(chunk);
        case kIdGEN7:
        case kIdGEN8:
        case kIdGENL: return Pass1Header(chunk);
        case kIdCODE: return Pass1Code(chunk);
        case kIdVARI: return Pass1Variables(chunk);
        default: return true;
    }
}

// ---- Pass 2 --------------------------------------------------------------------

bool ReadOldHeader(const WadChunk& chunk) {
    // Overrides the kWadFormatNew that pass 1 may have set, then reads the chunk with the same
    // reader as GEN8.
    g_wad.formatVersion = kWadFormatOld;
    return GEN8_Load(chunk);
}

bool ReadFunctions(const WadChunk& chunk) { return CheckLinkRecords(chunk) && ChunkHook_Functions(chunk); }

bool ReadTexturePages(const WadChunk& chunk) {
    // Dispatch checked the list; every entry must hold its eleven fields.
    WadList list;
    // The result is ignored because Pass2Chunk already checked this list (the route has list
    // true).
    Wad_CheckList(chunk, &list);
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t slot = Wad_ListSlot(list, i);
        // All 22 bytes must lie in TPAG, so the texture field PatchTexturePages writes at +20
        // stays in the chunk.
        if (slot != 0 && !chunk.Contains(slot, kTexturePageEntrySize))
            return Wad_Fail("texture page %u runs past the TPAG chunk", i);
    }
    g_wad.texturePages = list;
    g_wad.haveTexturePages = true;
    return ChunkHook_TexturePages(chunk);
}

// Only the list check in Pass2Chunk is applied to DAFL; nothing is read from it.
bool Accept(const WadChunk&) { return true; }

// How pass 2 treats each chunk id.  `list`: the chunk begins with an offset
// list that is checked before the reader runs.  A null reader skips the chunk.
struct ChunkRoute {
    uint32_t id;
    bool list;
    bool (*reader)(const WadChunk&);
};

// FindRoute searches this table in order; chunks are still handled in file order. An id missing
// from the table counts as unknown, while one with a null reader is known but skipped.
constexpr ChunkRoute kRoutes[] = {
    {kIdGEN8, false, GEN8_Load},
    {kIdGEN7, false, ReadOldHeader},
    {kIdGENL, false, ReadOldHeader},
    {Wad_ChunkId("OPTN"), false, Option_Load},
    {Wad_ChunkId("EXTN"), true, ChunkHook_Extensions},
    {Wad_ChunkId("SOND"), true, ChunkHook_Sounds},
    {Wad_ChunkId("AUDO"), true, ChunkHook_AudioData},
    {Wad_ChunkId("SPRT"), true, ChunkHook_Sprites},
    {Wad_ChunkId("BGND"), true, ChunkHook_Backgrounds},
    {Wad_ChunkId("PATH"), true, ChunkHook_Paths},
    {Wad_ChunkId("SCPT"), true, ChunkHook_Scripts},
    {Wad_ChunkId("FONT"), true, ChunkHook_Fonts},
    {Wad_ChunkId("TMLN"), true, ChunkHook_Timelines},
    {Wad_ChunkId("TRGR"), true, ChunkHook_Triggers},
    {Wad_ChunkId("OBJT"), true, ChunkHook_Objects},
    {Wad_ChunkId("ROOM"), true, ChunkHook_Rooms},
    {kIdCODE, false, ChunkHook_CodeStrings},  // its list was checked by pass 1
    {kIdFUNC, false, ReadFunctions},
    {Wad_ChunkId("TXTR"), true, TXTR_Load},
    {kIdTPAG, true, ReadTexturePages},
    {Wad_ChunkId("DAFL"), true, Accept},
    {kIdSTRG, false, nullptr},  // pass 1 read it
    {kIdVARI, false, nullptr},  // pass 1 linked it
    {Wad_ChunkId("HELP"), false, nullptr},
};

// A linear search; the first entry with the id wins.
const ChunkRoute* FindRoute(uint32_t id) {
    for (const ChunkRoute& route : kRoutes)
        if (route.id == id) return &route;
    return nullptr;
}

// Runs before the pass 2 walk, so resources from an earlier load are gone and the options are back
// to their defaults.
void EmptyResourceModules() {
    dbg_csol.Output("initialise everything!\n");
    ModuleHook_EmptySounds();
    ModuleHook_EmptySprites();
    ModuleHook_EmptyBackgrounds();
    ModuleHook_EmptyPaths();
    ModuleHook_EmptyScripts();
    ModuleHook_EmptyFonts();
    ModuleHook_EmptyTimelines();
    ModuleHook_EmptyObjects();
    ModuleHook_EmptyRooms();
    Option_Defaults();
}

// One chunk of pass 2.  An unknown id is logged and remembered; the walk goes on.
// The first unknown chunk of a walk.
struct UnknownChunk {
    bool seen = false;
    uint32_t id = 0;
};

bool Pass2Chunk(const WadChunk& chunk, UnknownChunk* unknown) {
    IdText name = IdToText(chunk.id);
    dbg_csol.Output("Process Chunk: %s   %d\n", name.text, static_cast<int>(chunk.size));
    // An empty chunk returns before the route lookup, so an empty unknown chunk is never recorded.
    if (chunk.size == 0) return true;
    const ChunkRoute* route = FindRoute(chunk.id);
    if (route == nullptr) {
        dbg_csol.Output("unknown Chunk %s:%d\n", name.text, static_cast<int32_t>(chunk.id));
        // Only the first unknown id is kept; the walk goes on so later chunks still load.
        if (!unknown->seen) *unknown = {true, chunk.id};
        return true;
    }
    // A null reader also skips the list check.
    if (route->reader == nullptr) return true;
    WadList list;
    // The list is checked here so that readers can rely on it; the local copy is discarded.
    if (route->list && !Wad_CheckList(chunk, &list)) return false;
    return route->reader(chunk);
}

// ---- TXTR ------------------------------------------------------------------------

// The file offsets of every image of the TXTR list, sorted, so that each
// image's length can run to the next image (or the chunk's end).
bool CollectImageOffsets(const WadChunk& chunk, const WadList& list, uint32_t* images) {
    // `images` must hold list.count values.
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t entry = Wad_ListSlot(list, i);
        // An empty slot stores 0; after sorting the zeros come first, and since every image offset
        // is above 0, upper_bound passes over them.
        images[i] = 0;
        if (entry == 0) continue;
        if (!chunk.Contains(entry, kTextureEntrySize)) return Wad_Fail("texture %u runs past the TXTR chunk", i);
        // The result is ignored because Contains already proved that the 8 entry bytes exist.
        Wad_ReadU32(entry + 4, &images[i]);
        if (!chunk.Contains(images[i], 1)) return Wad_Fail("the image of texture %u lies outside the TXTR chunk", i);
    }
    // Duplicates are kept; two entries sharing an image both run to the next distinct offset.
    std::sort(images, images + list.count);
    return true;
}

// upper_bound finds the next larger offset; for example, with sorted {0, 200, 500} and a chunk
// ending at 900, image 200 is 300 bytes long and image 500 is 400.
uint32_t ImageLength(const WadChunk& chunk, const uint32_t* sorted, uint32_t count, uint32_t image) {
    const uint32_t* next = std::upper_bound(sorted, sorted + count, image);
    uint32_t end = (next == sorted + count) ? chunk.offset + chunk.size : *next;
    return end - image;
}

// The first loop passes every image to BeginTextures at once; the second creates the textures in
// slot order.
void MakeTextures(const WadChunk& chunk, const WadList& list, const uint32_t* sorted) {
    std::vector<const uint8_t*> images(list.count, nullptr);
    std::vector<uint32_t> lengths(list.count, 0);
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t entry = Wad_ListSlot(list, i);
        if (entry == 0) continue;
        const uint32_t image = Wad_U32At(entry + 4);
        images[i] = g_wad.block + image;
        lengths[i] = ImageLength(chunk, sorted, list.count, image);
    }
    ChunkHook_BeginTextures(images.data(), lengths.data(), list.count);
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t entry = Wad_ListSlot(list, i);
        // Set before the empty-slot check, so an empty slot reads -1 in Wad_TextureId, and
        // PatchTexturePages rejects pages that name it.
        g_wad.textureIds[i] = -1;
        if (entry == 0) continue;
        const uint32_t flags = Wad_U32At(entry);
        const uint32_t image = Wad_U32At(entry + 4);
        uint32_t length = ImageLength(chunk, sorted, list.count, image);
        // Bit 0 of the entry's flags becomes the flag passed to ChunkHook_CreateTexture.
        g_wad.textureIds[i] = ChunkHook_CreateTexture(g_wad.block + image, length, (flags & 1) != 0);
    }
    ChunkHook_EndTextures();
}

// Every texture-page entry names a TXTR entry by index; it then holds that
// entry's texture id instead.
bool PatchTexturePages() {
    const WadList& pages = g_wad.texturePages;
    for (uint32_t i = 0; i < pages.count; ++i) {
        uint32_t slot = Wad_ListSlot(pages, i);
        if (slot == 0) continue;
        // The field turns from a TXTR index into a texture id inside the block itself.
        uint8_t* field = g_wad.block + slot + kTexturePageTextureField;
        int16_t index;
        memcpy(&index, field, sizeof index);
        // With textureCount 3, index 3 or -1 fails.
        if (index < 0 || static_cast<uint32_t>(index) >= g_wad.textureCount)
            return Wad_Fail("texture page %u names texture %d, but TXTR holds %u", i, index, g_wad.textureCount);
        if (g_wad.textureIds[index] < 0)
            return Wad_Fail("texture page %u names texture %d, an empty TXTR slot", i, index);
        // The id is narrowed to 16 bits to fit the field.
        int16_t id = static_cast<int16_t>(g_wad.textureIds[index]);
        memcpy(field, &id, sizeof id);
    }
    return true;
}

}  // namespace

// ---- WadChunk --------------------------------------------------------------------

bool WadChunk::Contains(uint32_t at, uint64_t bytes) const {
    // The sum is done in 64 bits so it cannot wrap; with offset 16 and size 10, at 20 allows 6
    // bytes but not 7.
    return at >= offset && static_cast<uint64_t>(at) + bytes <= static_cast<uint64_t>(offset) + size;
}

// ---- The block ---------------------------------------------------------------------

bool Wad_ReadGameFile(const char* path) {
    // Freed first, so a failed read leaves no block behind.
    Wad_Free();
    dbg_csol.Output("Reading File %s\n", path);
    MappedFile mapped;
    int32_t size = 0;
    uint8_t* block = nullptr;
    if (Platform_MapFile(path, kMaxFileLength, &mapped)) {
        block = mapped.bytes;
        size = static_cast<int32_t>(mapped.size);
    } else {
        // Not mappable (empty, or a file system without mappings): read whole.
        block = LoadSave_ReadWholeFile(path, &size);
        // A negative size counts as unreadable; whatever was returned is freed.
        if (block == nullptr || size < 0) {
            MEM_FREE(block);
            return FailToRead(path);
        }
    }
    // Undoes the mapping or the read, whichever was used; only the bad-magic path needs it.
    auto drop = [&] {
        if (mapped.bytes != nullptr) {
            Platform_UnmapFile(&mapped);
        } else {
            MEM_FREE(block);
        }
    };
    dbg_csol.Output("Loaded File %s\n", path);
    // Any other file given by mistake (a project's JSON, an image) is named
    // as such, not taken for a damaged game file.
    uint32_t magic = size >= 4 ? LoadU32(block) : 0;
    if (magic != kMagicForward && magic != kMagicReversed) {
        drop();
        snprintf(g_error, sizeof g_error, "%s is not a game data file", path);
        dbg_csol.Output("%s\n", g_error);
        return false;
    }
    dbg_csol.Output("IFF wad found\n");
    // Wad_UseBlock marks the block as not owned, so ownership and the mapping are set after it.
    Wad_UseBlock(block, static_cast<uint32_t>(size));
    g_wad.owned = true;
    g_wad.mapped = mapped;
    return true;
}

void Wad_UseBlock(uint8_t* block, uint32_t length) {
    // Handing in the same block again keeps all pass state; any other block releases the old owned
    // one and forgets its pass state.
    if (block == g_wad.block && length == g_wad.length) return;
    ReleaseBlock();
    ResetPassState();
    g_wad.block = block;
    g_wad.length = length;
    g_wad.owned = false;
}

void Wad_Free() {
    ReleaseBlock();
    ResetPassState();
    g_wad.block = nullptr;
    g_wad.length = 0;
    g_wad.owned = false;
    // Beyond the block, this also clears the header, room order and option state.
    Game_HeaderReset();
    RoomOrder_Clear();
    Option_FreeConstants();
    Option_Defaults();
}

uint8_t* Wad_Block() { return g_wad.block; }
uint32_t Wad_Length() { return g_wad.length; }
// For example, a 1000-byte block gives 1128, and no block gives 0.
uint32_t Wad_LengthForGraphics() { return g_wad.block == nullptr ? 0 : g_wad.length + kLengthForGraphicsExtra; }
int Wad_DataFormatVersion() { return g_wad.formatVersion; }

// ---- Checked access ----------------------------------------------------------------

uint8_t* Wad_At(uint32_t offset, uint64_t bytes) {
    // Offset 0 is refused because 0 marks an empty slot.
    if (offset == 0 || g_wad.block == nullptr) return nullptr;
    // Computed in 64 bits so offset + bytes cannot wrap; bytes may be 0.
    if (static_cast<uint64_t>(offset) + bytes > g_wad.length) return nullptr;
    return g_wad.block + offset;
}

bool Wad_ReadU32(uint32_t offset, uint32_t* value) {
    const uint8_t* p = Wad_At(offset, 4);
    if (p == nullptr) return false;
    *value = LoadU32(p);
    return true;
}

bool Wad_ReadI32(uint32_t offset, int32_t* value) {
    uint32_t word;
    if (!Wad_ReadU32(offset, &word)) return false;
    *value = static_cast<int32_t>(word);
    return true;
}

// Returns 0 when out of range, which looks the same as a stored 0.
uint32_t Wad_U32At(uint32_t offset) {
    uint32_t value = 0;
    Wad_ReadU32(offset, &value);
    return value;
}

int32_t Wad_I32At(uint32_t offset) { return static_cast<int32_t>(Wad_U32At(offset)); }

bool Wad_ReadF32(uint32_t offset, float* value) {
    const uint8_t* p = Wad_At(offset, 4);
    if (p == nullptr) return false;
    memcpy(value, p, sizeof *value);
    return true;
}

bool Wad_WriteU32(uint32_t offset, uint32_t value) {
    uint8_t* p = Wad_At(offset, 4);
    if (p == nullptr) return false;
    memcpy(p, &value, sizeof value);
    return true;
}

// The terminator is searched up to the end of the block, not the end of a chunk.
const char* Wad_String(uint32_t offset) {
    const uint8_t* p = Wad_At(offset, 1);
    if (p == nullptr) return nullptr;
    // Wad_At proved offset < length, so at least one byte is searched.
    if (memchr(p, 0, g_wad.length - offset) == nullptr) return nullptr;
    return reinterpret_cast<const char*>(p);
}

// The chunk begins with a u32 count followed by count u32 offsets.
bool Wad_CheckList(const WadChunk& chunk, WadList* list) {
    *list = {};
    uint32_t count = 0;
    if (!chunk.Contains(chunk.offset, 4) || !Wad_ReadU32(chunk.offset, &count))
        return Wad_Fail("the %s chunk is too small for its list", IdToText(chunk.id).text);
    // 4ull keeps the product in 64 bits; a count of 0x40000000 would wrap to 0 in 32 bits.
    if (!chunk.Contains(chunk.offset + 4, 4ull * count))
        return Wad_Fail("the %s chunk's list of %u entries does not fit in the chunk", IdToText(chunk.id).text, count);
    WadList checked{count, chunk.offset + 4};
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t slot = Wad_ListSlot(checked, i);
        // Only the first byte of each entry is checked; readers check each entry's full size.
        if (slot != 0 && !chunk.Contains(slot, 1))
            return Wad_Fail("entry %u of the %s chunk points outside the chunk", i, IdToText(chunk.id).text);
    }
    *list = checked;
    return true;
}

// An index past the count returns 0, the same as an empty slot.
uint32_t Wad_ListSlot(const WadList& list, uint32_t index) {
    uint32_t slot = 0;
    bool inside = index < list.count && Wad_ReadU32(list.first + 4 * index, &slot);
    return inside ? slot : 0;
}

// ---- Strings and code ----------------------------------------------------------------

uint32_t Wad_StringCount() { return g_wad.strings.count; }

const char* Wad_StringAt(uint32_t index) {
    uint32_t slot = Wad_ListSlot(g_wad.strings, index);
    // +4 skips the length word; CheckStringRecords already proved the terminator.
    return slot == 0 ? nullptr : Wad_String(slot + 4);
}

bool Wad_HasPrecompiledCode() { return g_wad.precompiled; }
const WadList& Wad_CodeTable() { return g_wad.code; }

uint8_t* Wad_CodeOperand(uint32_t occurrence) {
    // An occurrence is 8 bytes inside CODE; the operand is its second word.
    if (!g_wad.codeChunk.Contains(occurrence, kOccurrenceBytes)) return nullptr;
    return g_wad.block + occurrence + 4;
}

bool Wad_OccurrenceCountFits(int32_t count) {
    // A count of 0 or below passes; a positive one may not exceed CODE's size / 8, so an 80-byte
    // CODE chunk allows up to 10.
    return count <= 0 || static_cast<uint32_t>(count) <= g_wad.codeChunk.size / kOccurrenceBytes;
}

// ---- The passes ----------------------------------------------------------------------

bool Code_LoadFromWad(uint8_t* block, uint32_t length) {
    // The error is cleared first so that an earlier failure does not swallow this pass's first
    // message.
    Wad_ClearError();
    Wad_UseBlock(block, length);
    // Explicit because Wad_UseBlock keeps the state when the block is the same.
    ResetPassState();
    Game_HeaderReset();
    return WalkChunks(Pass1Chunk);
}

bool LoadGameData() {
    dbg_csol.Output("LoadGameData()\n");
    return Wad_ProcessChunks(g_wad.block, g_wad.length);
}

// Unlike pass 1, this does not reset pass state for the same block, so pass 1's strings and code
// remain.
bool Wad_ProcessChunks(uint8_t* block, uint32_t length) {
    Wad_ClearError();
    Wad_UseBlock(block, length);
    EmptyResourceModules();
    UnknownChunk unknown;
    bool walked = WalkChunks([&](const WadChunk& chunk) { return Pass2Chunk(chunk, &unknown); });
    // The loading screen is built even when the walk failed.
    ModuleHook_BuildLoadingScreen();
    // An unknown chunk is reported only if everything else loaded.
    if (walked && unknown.seen)
        return Wad_Fail("it holds chunk %s, which this runtime does not know", IdToText(unknown.id).text);
    return walked && (!g_wad.precompiled || Code_VerifyEntries());
}

bool TXTR_Load(const WadChunk& chunk) {
    WadList list;
    if (!Wad_CheckList(chunk, &list)) return false;
    // The textures are patched into TPAG, so TPAG must already have been read.
    if (list.count > 0 && !g_wad.haveTexturePages) return Wad_Fail("the TXTR chunk comes before the TPAG chunk");
    FreeTextureIds();
    if (list.count == 0) return true;
    // `sorted` is temporary; textureIds outlives this call.
    auto* sorted = static_cast<uint32_t*>(MEM_ALLOC(sizeof(uint32_t) * list.count));
    g_wad.textureIds = static_cast<int*>(MEM_ALLOC(sizeof(int) * list.count));
    g_wad.textureCount = list.count;
    bool ok = CollectImageOffsets(chunk, list, sorted);
    // Nothing is created when an entry is damaged; patching runs only after MakeTextures.
    if (ok) MakeTextures(chunk, list, sorted);
    ok = ok && PatchTexturePages();
    MEM_FREE(sorted);
    return ok;
}

// Finds the first non-empty TXTR and passes its images to the decode-ahead hook, repeating
// TXTR_Load's checks without setting an error.
void Wad_DecodeTexturesAhead() {
    // A quiet walk to the TXTR chunk: damage is for pass 2 to report.
    if (g_wad.block == nullptr || g_wad.length <= kContainerHeaderSize) return;
    uint32_t position = kContainerHeaderSize;
    WadChunk chunk{};
    bool found = false;
    while (!found && g_wad.length - position >= kChunkHeaderSize) {
        chunk.id = LoadU32(g_wad.block + position);
        chunk.size = LoadU32(g_wad.block + position + 4);
        chunk.offset = position + kChunkHeaderSize;
        // offset <= length here because at least 8 bytes were left, so this cannot wrap.
        if (chunk.size > g_wad.length - chunk.offset) return;
        found = chunk.id == kIdTXTR && chunk.size != 0;
        position = chunk.offset + chunk.size;
    }
    if (!found || !chunk.Contains(chunk.offset, 4)) return;
    const uint32_t count = LoadU32(g_wad.block + chunk.offset);
    // An empty list, or one running past the chunk, decodes nothing.
    if (count == 0 || !chunk.Contains(chunk.offset + 4, 4ull * count)) return;
    std::vector<uint32_t> offsets(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = LoadU32(g_wad.block + chunk.offset + 4 + 4 * i);
        if (entry == 0) continue;
        if (!chunk.Contains(entry, kTextureEntrySize)) return;
        offsets[i] = LoadU32(g_wad.block + entry + 4);
        if (!chunk.Contains(offsets[i], 1)) return;
    }
    // A sorted copy for ImageLength; `offsets` stays in slot order for the hook.
    std::vector<uint32_t> sorted(offsets);
    std::sort(sorted.begin(), sorted.end());
    std::vector<const uint8_t*> images(count, nullptr);
    std::vector<uint32_t> lengths(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        if (offsets[i] == 0) continue;
        images[i] = g_wad.block + offsets[i];
        lengths[i] = ImageLength(chunk, sorted.data(), count, offsets[i]);
    }
    ChunkHook_DecodeTexturesAhead(images.data(), lengths.data(), count);
}

// Any index past the TXTR count gives -1.
int Wad_TextureId(uint32_t index) { return index < g_wad.textureCount ? g_wad.textureIds[index] : -1; }

// ---- Errors ------------------------------------------------------------------------------

const char* Wad_LastError() { return g_error; }

// Always returns false, so readers can write `return Wad_Fail(...)`.
bool Wad_Fail(const char* format, ...) {
    // A later error is dropped until Wad_ClearError.
    if (g_error[0] != '\0') return false;  // the first error explains the rest
    constexpr char kPrefix[] = "The game data file is damaged: ";
    // The prefix is 31 characters (32 bytes with its terminator); vsnprintf starts at byte 31 with
    // 481 bytes of room, ending exactly at 512.
    memcpy(g_error, kPrefix, sizeof kPrefix);
    va_list args;
    va_start(args, format);
    vsnprintf(g_error + sizeof kPrefix - 1, sizeof g_error - sizeof kPrefix + 1, format, args);
    va_end(args);
    dbg_csol.Output("%s\n", g_error);
    return false;
}

void Wad_ClearError() { g_error[0] = '\0'; }
