/*
 * Holds one debug-information block for the whole run and answers lookups per code entry from it.
 * Debug_Load takes the block, checks the container header and walks the chunks, keeping only the
 * DBGI and SCPT offset lists in g_debug. Debug_Pairs and Debug_SourceText then index those lists
 * through Slot and Read, which bound every access by the stored length. Debug_ReadBeside builds
 * the path with Debug_PathFor and loads the file. Debug_Free releases the block and resets both
 * lists, so lookups after it find nothing.
 */
#include "resources/debug_info.h"

#include <cstring>

#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/file_system.h"
#include "foundation/memory_manager.h"
#include "resources/game_file.h"

namespace {

// The container opens with two words, the second stating the length of everything after these 8
// bytes.
constexpr uint32_t kContainerHeader = 8;
constexpr uint32_t kChunkHeader = 8;
constexpr uint32_t kPairBytes = 8;
constexpr char kDebugExtension[] = ".zzdebug";
// Paths handled here; longer ones have no debug file.
constexpr size_t kPathSize = 4096;

// A counted offset list of the debug block: its count and slot 0's offset.
struct DebugList {
    // The default count of 0 makes every Slot lookup fail, so a missing chunk reads as no debug
    // data.
    uint32_t count = 0;
    uint32_t first = 0;
};

// The block is owned here and released only through Debug_Free.
struct DebugState {
    uint8_t* block = nullptr;
    uint32_t length = 0;
    DebugList pairs;    // DBGI
    DebugList sources;  // SCPT
};
DebugState g_debug;

// Offset 0 doubles as "no entry" (Slot gives 0 on a miss), so it is refused, as is any word ending
// past length; the 64-bit sum keeps an offset near UINT32_MAX from wrapping below length.
bool Read(uint32_t offset, uint32_t* value) {
    if (offset == 0 || static_cast<uint64_t>(offset) + 4 > g_debug.length) return false;
    memcpy(value, g_debug.block + offset, sizeof *value);
    return true;
}

// A list at the start of a chunk whose slots all lie inside the chunk.
bool ReadList(uint32_t data, uint32_t size, DebugList* list) {
    uint32_t count = 0;
    // Checking size < 4 first stops (size - 4) from wrapping; the count may use at most the words
    // after it, e.g. size 20 allows 4 slots.
    if (size < 4 || !Read(data, &count) || count > (size - 4) / 4) return false;
    *list = DebugList{count, data + 4};
    return true;
}

uint32_t Slot(const DebugList& list, int32_t index) {
    uint32_t slot = 0;
    // On a bad index, or a slot that Read refuses, the result stays 0, which the callers' next
    // Read then rejects.
    if (index < 0 || static_cast<uint32_t>(index) >= list.count) return 0;
    Read(list.first + 4 * static_cast<uint32_t>(index), &slot);
    return slot;
}

struct IdName {
    char text[5];
};
// Makes a chunk id printable for the log: bytes outside 32..126 become '?', and a zero byte is
// kept and ends the text early.
IdName NameOf(uint32_t id) {
    IdName out{};
    memcpy(out.text, &id, 4);
    for (char& c : out.text)
        if (c != '\0' && (c < 32 || c > 126)) c = '?';
    out.text[4] = '\0';
    return out;
}

void TakeChunk(uint32_t id, uint32_t data, uint32_t size) {
    dbg_csol.Output("Process Chunk: %s   %d\n", NameOf(id).text, static_cast<int>(size));
    // A list that ReadList rejects leaves any list read earlier in place; a later chunk of the
    // same id that passes replaces it.
    if (id == Wad_ChunkId("DBGI")) ReadList(data, size, &g_debug.pairs);
    if (id == Wad_ChunkId("SCPT")) ReadList(data, size, &g_debug.sources);
    // STRG needs nothing: its records are read through SCPT's offsets.
}

void WalkChunks() {
    uint32_t stated = 0;
    // The stated length must match the bytes after the header exactly; a mismatch, or a block no
    // longer than the header, loads no list at all.
    if (g_debug.length <= kContainerHeader || !Read(4, &stated) || stated != g_debug.length - kContainerHeader) return;
    uint32_t position = kContainerHeader;
    // position never passes length, since each chunk's size is checked against the bytes left
    // before moving on, so the subtraction cannot wrap; a tail shorter than a chunk header is
    // ignored.
    while (g_debug.length - position >= kChunkHeader) {
        uint32_t id = 0, size = 0;
        memcpy(&id, g_debug.block + position, 4);
        memcpy(&size, g_debug.block + position + 4, 4);
        uint32_t data = position + kChunkHeader;
        if (size > g_debug.length - data) return;  // cut short: the rest is unreadable
        TakeChunk(id, data, size);
        position = data + size;
    }
}

}  // namespace

bool Debug_Load(uint8_t* block, uint32_t length) {
    // Releases any earlier block first, so a second load replaces the first.
    Debug_Free();
    g_debug.block = block;
    // A null block gets length 0, which makes every later Read fail.
    g_debug.length = block != nullptr ? length : 0;
    WalkChunks();
    return true;
}

bool Debug_PathFor(const char* gamePath, char* out, size_t size) {
    if (gamePath == nullptr) return false;
    // Only a dot in the file name counts: "/games/v1.2/game" has no extension.
    const char* slash = strrchr(gamePath, '/');
    const char* backslash = strrchr(gamePath, '\\');
    // The name starts after whichever separator comes last; with neither, the whole path is the
    // name, e.g. "C:\games\game.win" gives "game.win".
    const char* name = slash > backslash ? slash + 1 : backslash != nullptr ? backslash + 1 : gamePath;
    const char* dot = strrchr(name, '.');
    if (dot == nullptr) return false;
    // stem is counted from the start of the whole path, so directories are kept: "/g/game.win"
    // gives stem 7 and "/g/game.zzdebug".
    size_t stem = static_cast<size_t>(dot - gamePath);
    // sizeof kDebugExtension counts its terminating zero, so the check covers the whole result.
    if (stem + sizeof kDebugExtension > size) return false;
    memcpy(out, gamePath, stem);
    memcpy(out + stem, kDebugExtension, sizeof kDebugExtension);
    return true;
}

void Debug_ReadBeside(const char* gamePath) {
    char path[kPathSize];
    if (!Debug_PathFor(gamePath, path, sizeof path) || !FileExists(path)) return;
    int32_t size = 0;
    uint8_t* block = LoadSave_ReadWholeFile(path, &size);
    // A failed read, or a negative size, loads nothing and releases whatever block came back.
    if (block == nullptr || size < 0) {
        MEM_FREE(block);
        return;
    }
    // Ownership of the block passes to g_debug here.
    Debug_Load(block, static_cast<uint32_t>(size));
}

void Debug_Free() {
    MEM_FREE(g_debug.block);
    g_debug = DebugState();
}

uint8_t* Debug_Pairs(int32_t index, int32_t* bytes) {
    *bytes = 0;
    uint32_t entry = Slot(g_debug.pairs, index);
    uint32_t count = 0;
    if (!Read(entry, &count)) return nullptr;
    // count * 8 is formed in 64 bits so it cannot overflow; it must fit an int32 and end inside
    // the block, e.g. entry 100 with 3 pairs needs bytes 104..127.
    uint64_t size = uint64_t{count} * kPairBytes;
    if (size > INT32_MAX || entry + 4 + size > g_debug.length) return nullptr;
    *bytes = static_cast<int32_t>(size);
    // Points just past the count word; with count 0 the pointer is still returned and bytes stays
    // 0.
    return g_debug.block + entry + 4;
}

const char* Debug_SourceText(int32_t index) {
    uint32_t entry = Slot(g_debug.sources, index);
    uint32_t text = 0;
    if (!Read(entry, &text) || text == 0 || text >= g_debug.length) return nullptr;
    // The text is handed out only when its terminating zero lies inside the block, so a caller
    // reading it to the zero stays inside the block.
    const void* end = memchr(g_debug.block + text, 0, g_debug.length - text);
    return end != nullptr ? reinterpret_cast<const char*>(g_debug.block + text) : nullptr;
}
