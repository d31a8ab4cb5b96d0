// The sprite table: game-file sprites first, then sprites added at run time.
#include "resources/sprite_table.h"

#include "foundation/confined_file.h"
#include "foundation/ds_map.h"
#include "foundation/stream.h"
#include "resources/sprite_image.h"

namespace {

// Run-time slots are named this prefix plus their index, so AppendNew makes slot 12
// "__newsprite12"; Ensure names a refilled slot the same way.
constexpr char kNewSpritePrefix[] = "__newsprite";
// The prefixes are compared case-sensitively, so any other spelling is treated as a file name.
constexpr char kHttpPrefix[] = "http://";
constexpr char kHttpsPrefix[] = "https://";
// Versions of the table's stream form.
constexpr int32_t kStreamInline = 400;
// Under this version each slot is read through ZReadSlot as a compressed block of its own; under
// kStreamInline it is read in line.
constexpr int32_t kStreamBlocks = 800;
// The least a slot takes in the stream: its exists flag, or its block's length.
constexpr int32_t kMinSlotBytes = 4;

// The one table behind every Sprite_ function: game-file slots from Sprite_Load come first, then
// appended run-time slots.
ResourceTable<CSprite> s_sprites;
// Null until Sprite_SetUrlRequester installs one; AddUrl still appends an empty slot without it.
SpriteUrlRequester s_requester = nullptr;

bool IsUrl(const char* name)
{
    // The name must be non-null, which Sprite_Add checks first; sizeof minus one leaves out the
    // terminator, so only the prefix is compared.
    return strncmp(name, kHttpPrefix, sizeof kHttpPrefix - 1) == 0 ||
           strncmp(name, kHttpsPrefix, sizeof kHttpsPrefix - 1) == 0;
}

// The file is in the save folder or the program folder.

int AddUrl(const char* url, int frames, bool precise, bool transparent, bool smooth, bool preload, int xorig,
           int yorig)
{
    // The slot is appended before the request starts, so the returned index is valid at once and
    // stays empty until Sprite_OnUrlLoaded fills it.
    const int index = s_sprites.AppendNew(kNewSpritePrefix);
    if (s_requester == nullptr) return index;
    // The record goes to the requester, which frees it through Sprite_OnUrlFree when done; it is
    // freed here only when no request started.
    auto* record = static_cast<SpriteUrlLoad*>(MEM_ALLOC(sizeof(SpriteUrlLoad)));
    *record = {index, frames, xorig, yorig,
               (precise ? kSpriteUrlPrecise : 0) | (transparent ? kSpriteUrlTransparent : 0) |
                   (smooth ? kSpriteUrlSmooth : 0) | (preload ? kSpriteUrlPreload : 0)};
    // A request that did not start still leaves the empty slot, and the caller gets its index
    // rather than -1.
    if (!s_requester(url, record)) Sprite_OnUrlFree(record);
    return index;
}

int AddFile(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload, int xorig,
            int yorig, bool keepAlpha)
{
    // Checked before appending, so a missing file leaves the table unchanged.
    if (!Image_FileResolves(name)) return -1;
    const int index = s_sprites.AppendNew(kNewSpritePrefix);
    if (!s_sprites.Data(index)->LoadFromFile(name, frames, precise, transparent, smooth, preload, xorig, yorig,
                                             keepAlpha)) {
        // A file that exists but does not load drops the new slot again, so a failed add leaves no
        // slot behind.
        s_sprites.DropLast();
        return -1;
    }
    return index;
}

bool ReplaceFile(int index, const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload,
                 int xorig, int yorig, bool keepAlpha)
{
    // Any slot in range is accepted, also a deleted one: Ensure gives it a new sprite and, when it
    // has no name, the prefixed name.
    if (!s_sprites.InRange(index) || !Image_FileResolves(name)) return false;
    return s_sprites.Ensure(index, kNewSpritePrefix)
        ->LoadFromFile(name, frames, precise, transparent, smooth, preload, xorig, yorig, keepAlpha);
}

// Slot `index` of the table's stream form; false when it is damaged.
bool ReadStreamSlot(CStream* slot, int index)
{
    // Slot layout: exists flag, then name, then the sprite's stream form; a slot without the flag
    // stays unused as Grow left it.
    const bool exists = slot->ReadBoolean();
    if (slot->Failed()) return false;
    if (!exists) return true;
    char* name = slot->ReadStringCopy();
    // Place copies the name, so the stream's copy is freed right after.
    s_sprites.Place(index, new CSprite(), name);
    MEM_FREE(name);
    // A sprite that does not read fails the whole table, which Sprite_LoadFromStream then empties.
    return !slot->Failed() && s_sprites.Data(index)->LoadFromStream(slot);
}

}  // namespace

bool Sprite_Load(const WadChunk& chunk) { return s_sprites.LoadChunk(chunk, "sprite"); }

void Sprite_InitTextures() { s_sprites.ForEachUsed([](CSprite* sprite) { sprite->CreateTextures(); }); }

void Sprite_FreeTextures() { s_sprites.ForEachUsed([](CSprite* sprite) { sprite->FreeTextures(); }); }

int Sprite_Number() { return s_sprites.Count(); }
bool Sprite_Exists(int index) { return s_sprites.Exists(index); }
CSprite* Sprite_Data(int index) { return s_sprites.Data(index); }
const char* Sprite_GetName(int index) { return s_sprites.Name(index); }
int Sprite_Find(const char* name) { return s_sprites.Find(name); }

int Sprite_Add(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload, int xorig,
               int yorig)
{
    if (name == nullptr) return -1;
    if (IsUrl(name)) return AddUrl(name, frames, precise, transparent, smooth, preload, xorig, yorig);
    // keepAlpha is the inverse of transparent: a transparent sprite starts opaque and has its back
    // removed, an opaque one keeps the image's alpha.
    return AddFile(name, frames, precise, transparent, smooth, preload, xorig, yorig, !transparent);
}

int Sprite_AddFromPixels(const uint32_t* pixels, int width, int height, int frames, bool precise, bool smooth,
                         int xorig, int yorig)
{
    const int index = s_sprites.AppendNew(kNewSpritePrefix);
    if (!s_sprites.Data(index)->LoadFromPixels(pixels, width, height, frames, precise, smooth, xorig, yorig, true)) {
        s_sprites.DropLast();
        return -1;
    }
    return index;
}

bool Sprite_Replace(int index, const char* name, int frames, bool precise, bool transparent, bool smooth,
                    bool preload, int xorig, int yorig)
{
    return ReplaceFile(index, name, frames, precise, transparent, smooth, preload, xorig, yorig, !transparent);
}

int Sprite_AddAlpha(const char* name, int frames, bool precise, bool preload, int xorig, int yorig)
{
    if (name == nullptr) return -1;
    // The alpha forms fix transparent true, smooth false and keepAlpha true.
    return AddFile(name, frames, precise, true, false, preload, xorig, yorig, true);
}

bool Sprite_ReplaceAlpha(int index, const char* name, int frames, bool precise, bool preload, int xorig, int yorig)
{
    return ReplaceFile(index, name, frames, precise, true, false, preload, xorig, yorig, true);
}

bool Sprite_Delete(int index) { return s_sprites.Delete(index); }
int Sprite_Duplicate(int index) { return s_sprites.Duplicate(index, kNewSpritePrefix); }
bool Sprite_Assign(int destination, int source) { return s_sprites.AssignTo(destination, source, kNewSpritePrefix); }

int Sprite_CreateFromSurface() { return s_sprites.AppendNew(kNewSpritePrefix); }

void Sprite_DeleteAll() { s_sprites.DeleteAll(); }

void Sprite_Free()
{
    // Textures are freed while the sprites still exist; DeleteAll then destroys the sprites.
    Sprite_FreeTextures();
    s_sprites.DeleteAll();
}

bool Sprite_LoadFromStream(CStream* stream)
{
    // The old table is dropped even when the stream turns out unreadable.
    Sprite_DeleteAll();
    const int32_t version = stream->ReadInteger();
    if (version != kStreamInline && version != kStreamBlocks) return false;
    const int32_t count = stream->ReadInteger();
    // Each slot takes at least kMinSlotBytes, so with 40 bytes left at most 10 slots can be real;
    // this stops Grow allocating for a bogus count.
    if (stream->Failed() || count < 0 || count > stream->Remaining() / kMinSlotBytes) return false;
    s_sprites.Grow(count);
    for (int32_t i = 0; i < count; ++i) {
        // The second argument tells ZReadSlot whether the slot is a block of its own.
        if (!ZReadSlot(stream, version == kStreamBlocks, [&](CStream* slot) { return ReadStreamSlot(slot, i); })) {
            Sprite_DeleteAll();
            return false;
        }
    }
    return true;
}

// ---- Sprites from a URL -------------------------------------------------------------

void Sprite_SetUrlRequester(SpriteUrlRequester requester) { s_requester = requester; }

int Sprite_OnUrlLoaded(const char* url, const SpriteUrlLoad* record, const void* data, int size, int32_t* map)
{
    bool loaded = false;
    // Data gives null for a slot deleted meanwhile, so nothing loads and the status is -1.
    CSprite* sprite = s_sprites.Data(record->index);
    // Nothing is loaded into a slot deleted meanwhile.
    if (size > 0 && data != nullptr && sprite != nullptr) {
        // The same keepAlpha rule as Sprite_Add.
        const bool transparent = (record->flags & kSpriteUrlTransparent) != 0;
        loaded = sprite->LoadFromMemory(data, size, record->frames, (record->flags & kSpriteUrlPrecise) != 0,
                                        transparent, (record->flags & kSpriteUrlSmooth) != 0, record->xorig,
                                        record->yorig, !transparent);
    }
    // A response that does not decode is a failure like an empty one.
    *map = DsMap_CreateWith({{"filename", 0, url != nullptr ? url : ""},
                             {"id", double(record->index), nullptr},
                             {"status", loaded ? 0.0 : -1.0, nullptr}});
    // The record is not freed here; its owner frees it through Sprite_OnUrlFree.
    return kSpriteUrlEvent;
}

void Sprite_OnUrlFree(SpriteUrlLoad* record) { MEM_FREE(record); }
