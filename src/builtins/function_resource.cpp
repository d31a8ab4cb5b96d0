// The first half of the resource family: sprites, backgrounds, sounds and
// fonts.  Each handler is a thin layer over its resource table; getters
// answer -1 for a resource that does not exist, and misuse is reported as a
// run-time error (never fatal) with the handler doing nothing.
#include "builtins/function_resource.h"

#include <cstring>
#include <vector>

#include "audio/audio_system.h"
#include "audio/sound_table.h"
#include "builtins/function_math.h"
#include "builtins/media_families.h"
#include "foundation/console.h"
#include "foundation/confined_file.h"
#include "foundation/memory_manager.h"
#include "graphics/bitmap32.h"
#include "graphics/graphics.h"
#include "graphics/screen_save.h"
#include "graphics/surface.h"
#include "platform/bitmap.h"
#include "resources/background.h"
#include "resources/font.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "world/instance_resources.h"

namespace resource_args {

// Reads argument i as a double through MathArg_Real; the other readers below are built on this or
// on the same MathArg family, so every handler reads its arguments by index this way.
double Real(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Real(argc, args, i); }
float Float(int32_t argc, const ScriptValue* args, int32_t i) { return static_cast<float>(Real(argc, args, i)); }
// Whole-number arguments (indices, sizes, offsets) go through MathArg_Nearest rather than a
// truncating cast.
int32_t Int(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }
// Two flag readers with different cut-offs: an argument of exactly 0.5 is true for FlagAt but
// false for FlagAbove, and 0.6 is true for both. Handlers pick one per argument, so swapping them
// changes how 0.5 is read.
bool FlagAt(int32_t argc, const ScriptValue* args, int32_t i) { return Real(argc, args, i) >= 0.5; }
bool FlagAbove(int32_t argc, const ScriptValue* args, int32_t i) { return Real(argc, args, i) > 0.5; }

// Null when argument i is not a string, so callers that need text either pass the null on or
// replace it with "" before calling into a table.
const char* Text(int32_t argc, const ScriptValue* args, int32_t i) {
    return MathArg_IsString(argc, args, i) ? ScriptValue_Text(&args[i]) : nullptr;
}

// Every run-time error message of these handlers goes through here; messages that only reach the
// debug console use dbg_csol instead.
void Report(const char* message) { Error_Show_Action(message, false); }

}  // namespace resource_args

namespace {

using namespace resource_args;

// Gives every handler the one signature that Function_Add registers. The two instance parameters
// are unnamed because no handler here uses them, and the others are marked maybe_unused because
// some handlers, such as F_ResultZero, never read their arguments.
#define RESOURCE_HANDLER(name) \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/, \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

void SetReal(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }
void SetBool(ScriptValue* result, bool value) { ScriptValue_SetReal(result, value ? 1.0 : 0.0); }
// A null name becomes "", so a script always gets a string back from the name handlers.
void SetText(ScriptValue* result, const char* text) { ScriptValue_SetString(result, text != nullptr ? text : ""); }

// Logged to the debug console by F_Unsupported for each registered name that has no
// implementation.
constexpr char kUnsupported[] = "unsupported function\n";
// The alpha byte of an 0xAARRGGBB pixel. OR-ing it in forces a pixel opaque, and it is also the
// fill colour of an empty strip.
constexpr uint32_t kOpaque = 0xFF000000u;

// ---- Pixels of the screen and of surfaces --------------------------------------------

// The screen rectangle as opaque 0xAARRGGBB pixels (the screen's alpha means
// nothing); false when nothing could be read.
bool ReadScreen(int32_t x, int32_t y, int32_t width, int32_t height, std::vector<uint32_t>* pixels, int* w, int* h) {
    // The bitmap is allocated for this call and deleted below once its rows have been copied out.
    IBitmap* bitmap = GR_Screen_ToBitmap(x, y, width, height);
    if (bitmap == nullptr) return false;
    *w = bitmap->GetWidth();
    *h = bitmap->GetHeight();
    // Zero-filled first, so a row whose scan line comes back null stays 0 and becomes 0xFF000000,
    // opaque black, after the alpha pass.
    pixels->assign(size_t(*w) * size_t(*h), 0);
    for (int row = 0; row < *h; ++row) {
        uint8_t* line = nullptr;
        int32_t stride = 0;
        // Only the start of each row is used. The copy takes width times 4 bytes, one 32-bit pixel
        // per column, so the stride's padding is never copied.
        bitmap->ScanLine(row, &line, &stride);
        if (line != nullptr) std::memcpy(&(*pixels)[size_t(row) * *w], line, size_t(*w) * 4);
    }
    delete bitmap;
    // For example 0x00336699 read from the screen becomes 0xFF336699.
    for (uint32_t& pixel : *pixels) pixel |= kOpaque;
    // A bitmap with zero width or height still gives false, after being freed, so callers never
    // build an image from an empty buffer.
    return *w > 0 && *h > 0;
}

// A surface rectangle as 0xAARRGGBB pixels with the surface's own alpha;
// false for a surface that does not exist or a failed read.
bool ReadSurface(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height,
                 std::vector<uint32_t>* pixels) {
    // The returned buffer comes from the memory manager and must be released with MEM_FREE once it
    // has been copied.
    uint32_t* read = GR_Surface_Read_Pixels(surface, x, y, width, height);
    if (read == nullptr) return false;
    // Copies exactly width times height pixels as the caller asked, for example 128 for a 16 by 8
    // read. The pixel count comes from the arguments, not from the surface.
    pixels->assign(read, read + size_t(width) * size_t(height));
    MEM_FREE(read);
    return true;
}

// ---- Sprites ------------------------------------------------------------------------

// The sprite of argument 0, or null.
CSprite* SpriteArg(int32_t argc, const ScriptValue* args) { return Sprite_Data(Int(argc, args, 0)); }

RESOURCE_HANDLER(F_SpriteExists) { SetBool(result, Sprite_Exists(Int(argc, args, 0))); }
RESOURCE_HANDLER(F_SpriteName) { SetText(result, Sprite_GetName(Int(argc, args, 0))); }

// Getters: -1 for a missing sprite.
template <int (*Get)(const CSprite*)>
RESOURCE_HANDLER(F_SpriteGet) {
    // Set first so a missing sprite answers -1. One handler is made per property by passing a
    // getter adapter as the template argument.
    SetReal(result, -1);
    if (const CSprite* sprite = SpriteArg(argc, args)) SetReal(result, Get(sprite));
}
// Each adapter below reads one sprite property so it can be a template argument of F_SpriteGet;
// its int result is returned to the script as a real.
int SpriteNumber(const CSprite* s) { return s->GetFrameCount(); }
int SpriteWidth(const CSprite* s) { return s->GetWidth(); }
int SpriteHeight(const CSprite* s) { return s->GetHeight(); }
int SpriteTransparent(const CSprite* s) { return s->GetTransparent(); }
int SpriteSmooth(const CSprite* s) { return s->GetSmooth(); }
int SpritePreload(const CSprite* s) { return s->GetPreload(); }
int SpriteXOffset(const CSprite* s) { return s->GetXOrigin(); }
int SpriteYOffset(const CSprite* s) { return s->GetYOrigin(); }
int SpriteBBoxMode(const CSprite* s) { return s->GetBBoxMode(); }
// The four bounding-box adapters each read one edge of the sprite's GetBoundingBox result.
int SpriteBBoxLeft(const CSprite* s) { return s->GetBoundingBox().left; }
int SpriteBBoxRight(const CSprite* s) { return s->GetBoundingBox().right; }
int SpriteBBoxTop(const CSprite* s) { return s->GetBoundingBox().top; }
int SpriteBBoxBottom(const CSprite* s) { return s->GetBoundingBox().bottom; }
int SpritePrecise(const CSprite* s) { return s->GetPrecise(); }

RESOURCE_HANDLER(F_SpriteSetOffset) {
    const int32_t index = Int(argc, args, 0);
    CSprite* sprite = Sprite_Data(index);
    // A missing sprite returns before anything is marked, so no instance is touched and nothing is
    // reported.
    if (sprite == nullptr) return;
    // Arguments 1 and 2 are the new x and y origin, the values the xoffset and yoffset getters
    // read back.
    sprite->SetOrigin(Int(argc, args, 1), Int(argc, args, 2));
    // Instances using this sprite index are marked dirty only after the origin has changed.
    Sprite_MarkInstancesDirty(index);
}

RESOURCE_HANDLER(F_SpriteSetBBoxMode) {
    const int32_t index = Int(argc, args, 0);
    // With no sprite the mode is not set, but the dirty mark below still runs for the index.
    if (CSprite* sprite = Sprite_Data(index)) sprite->SetBBoxMode(Int(argc, args, 1));
    Sprite_MarkInstancesDirty(index);
}

RESOURCE_HANDLER(F_SpriteSetBBox) {
    const int32_t index = Int(argc, args, 0);
    // Arguments 1 to 4 are passed on in order to SetBoundingBox.
    if (CSprite* sprite = Sprite_Data(index))
        sprite->SetBoundingBox(Int(argc, args, 1), Int(argc, args, 2), Int(argc, args, 3), Int(argc, args, 4));
    Sprite_MarkInstancesDirty(index);
}

RESOURCE_HANDLER(F_SpriteSetPrecise) {
    const int32_t index = Int(argc, args, 0);
    // FlagAt, so 0.5 already turns precise mode on.
    if (CSprite* sprite = Sprite_Data(index)) sprite->SetPrecise(FlagAt(argc, args, 1));
    Sprite_MarkInstancesDirty(index);
}

RESOURCE_HANDLER(F_SpriteSetAlphaFromSprite) {
    CSprite* destination = Sprite_Data(Int(argc, args, 0));
    const CSprite* source = Sprite_Data(Int(argc, args, 1));
    // Nothing happens, and nothing is reported, when either sprite is missing. Argument 0 receives
    // the alpha and argument 1 supplies it.
    if (destination != nullptr && source != nullptr) destination->SetAlphaFromSprite(source);
}

// Only argument 0 is read. The registration declares nine arguments, and the other eight are
// accepted and ignored.
RESOURCE_HANDLER(F_SpriteCollisionMask) {
    const int32_t index = Int(argc, args, 0);
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) {
        Report("Trying to set the collision mask of non-existing sprite.");
        return;
    }
    // Precise mode is switched on before the masks are computed, and the dirty mark comes after
    // both.
    sprite->SetPrecise(true);
    sprite->ComputeMasks();
    Sprite_MarkInstancesDirty(index);
}

// Answers 0 and does nothing else; the cache-size and texture-page names are registered to it.
RESOURCE_HANDLER(F_ResultZero) { SetReal(result, 0); }

RESOURCE_HANDLER(F_SpriteAdd) {
    const char* name = Text(argc, args, 0);
    // Argument 2 uses FlagAt and argument 3 uses FlagAbove, so 0.5 counts as true for the first
    // but false for the second. A non-string file name reaches Sprite_Add as null.
    SetReal(result, Sprite_Add(name, Int(argc, args, 1), false, FlagAt(argc, args, 2), FlagAbove(argc, args, 3),
                               false, Int(argc, args, 4), Int(argc, args, 5)));
}

RESOURCE_HANDLER(F_SpriteReplace) {
    const int32_t index = Int(argc, args, 0);
    // A missing sprite is reported and the result is left as the caller gave it, not set to false.
    if (!Sprite_Exists(index)) {
        Report("Trying to replace non-existing sprite.");
        return;
    }
    SetBool(result, Sprite_Replace(index, Text(argc, args, 1), Int(argc, args, 2), true, FlagAbove(argc, args, 3),
                                   FlagAbove(argc, args, 4), true, Int(argc, args, 5), Int(argc, args, 6)));
    // Instances are marked dirty even when Sprite_Replace returned false.
    Sprite_MarkInstancesDirty(index);
}

RESOURCE_HANDLER(F_SpriteCreateFromScreen) {
    // The new index becomes the result before the screen is read, so a failed or empty read still
    // returns the newly added index.
    const int32_t index = Sprite_CreateFromSurface();
    SetReal(result, index);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!ReadScreen(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2), Int(argc, args, 3), &pixels, &w, &h))
        return;
    const bool transparent = FlagAbove(argc, args, 4);
    // Width and height come from the bitmap actually read, not from arguments 2 and 3. The last
    // argument is the inverse of the transparency flag.
    Sprite_Data(index)->CreateFromSurface(pixels.data(), w, h, true, transparent, FlagAbove(argc, args, 5), true,
                                          Int(argc, args, 6), Int(argc, args, 7), !transparent);
}

RESOURCE_HANDLER(F_SpriteAddFromScreen) {
    const int32_t index = Int(argc, args, 0);
    CSprite* sprite = Sprite_Data(index);
    // Reported and returned before the screen is read, so no pixels are fetched for a sprite that
    // does not exist.
    if (sprite == nullptr) {
        Report("Trying to add to non-existing sprite.");
        return;
    }
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!ReadScreen(Int(argc, args, 1), Int(argc, args, 2), Int(argc, args, 3), Int(argc, args, 4), &pixels, &w, &h))
        return;
    const bool transparent = FlagAbove(argc, args, 5);
    // The new frame is built from the read size w by h, with the last argument again the inverse
    // of transparency.
    sprite->AddFromSurface(pixels.data(), w, h, transparent, FlagAbove(argc, args, 6), !transparent);
    Sprite_MarkInstancesDirty(index);
}

RESOURCE_HANDLER(F_SpriteCreateFromSurface) {
    // As with the screen form, the index is the result even if the surface read fails.
    const int32_t index = Sprite_CreateFromSurface();
    SetReal(result, index);
    // Unlike the screen form, these requested sizes are passed unchanged to CreateFromSurface,
    // matching the w times h pixels that ReadSurface copied.
    const int32_t w = Int(argc, args, 3), h = Int(argc, args, 4);
    std::vector<uint32_t> pixels;
    if (!ReadSurface(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2), w, h, &pixels)) return;
    const bool transparent = FlagAbove(argc, args, 5);
    // This call passes false where the screen form passes true; the other arguments follow the
    // same pattern.
    Sprite_Data(index)->CreateFromSurface(pixels.data(), w, h, true, transparent, FlagAbove(argc, args, 6), false,
                                          Int(argc, args, 7), Int(argc, args, 8), !transparent);
}

RESOURCE_HANDLER(F_SpriteAddFromSurface) {
    const int32_t index = Int(argc, args, 0);
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) {
        Report("Trying to add to non-existing sprite.");
        return;
    }
    // Arguments 4 and 5 set both the read size and the size of the added frame.
    const int32_t w = Int(argc, args, 4), h = Int(argc, args, 5);
    std::vector<uint32_t> pixels;
    if (!ReadSurface(Int(argc, args, 1), Int(argc, args, 2), Int(argc, args, 3), w, h, &pixels)) return;
    const bool transparent = FlagAbove(argc, args, 6);
    sprite->AddFromSurface(pixels.data(), w, h, transparent, FlagAbove(argc, args, 7), !transparent);
    Sprite_MarkInstancesDirty(index);
}

RESOURCE_HANDLER(F_Unsupported) {
    // Answers -1 and logs one line to the debug console for every call.
    SetReal(result, -1);
    dbg_csol.Output("%s", kUnsupported);
}

RESOURCE_HANDLER(F_SpriteDelete) {
    const int32_t index = Int(argc, args, 0);
    // Existence is checked before deleting so a bad index gives a report instead of a false
    // result.
    if (!Sprite_Exists(index)) {
        Report("Trying to delete non-existing sprite.");
        return;
    }
    SetBool(result, Sprite_Delete(index));
    // The dirty mark follows the deletion and uses the index that was just freed.
    Sprite_MarkInstancesDirty(index);
}

RESOURCE_HANDLER(F_SpriteDuplicate) {
    const int32_t index = Int(argc, args, 0);
    if (!Sprite_Exists(index)) {
        Report("Trying to duplicate non-existing sprite.");
        return;
    }
    // The result is whatever index Sprite_Duplicate returns.
    SetReal(result, Sprite_Duplicate(index));
}

RESOURCE_HANDLER(F_SpriteAssign) {
    const int32_t destination = Int(argc, args, 0);
    // Argument 0 is the destination and argument 1 the source. Failure is both answered as false
    // and reported.
    const bool assigned = Sprite_Assign(destination, Int(argc, args, 1));
    SetBool(result, assigned);
    if (!assigned) Report("Error assigning a sprite.");
    // Instances of the destination are marked dirty whether or not the assignment succeeded.
    Sprite_MarkInstancesDirty(destination);
}

RESOURCE_HANDLER(F_SpriteMerge) {
    const int32_t index = Int(argc, args, 0);
    CSprite* destination = Sprite_Data(index);
    // The destination is checked first, so when both sprites are missing only the destination
    // message appears.
    if (destination == nullptr) {
        Report("Trying to merge to non-existing sprite.");
        return;
    }
    const CSprite* source = Sprite_Data(Int(argc, args, 1));
    if (source == nullptr) {
        Report("Trying to merge from non-existing sprite.");
        return;
    }
    // Only the destination changes and is marked dirty; the source is read through a const
    // pointer.
    destination->Merge(source);
    Sprite_MarkInstancesDirty(index);
}

// Writes 0xAARRGGBB pixels as a PNG into the save folder; false when it could not.
bool SavePng(const char* name, const uint32_t* pixels, int width, int height) {
    int size = 0;
    // PNG_Encode fills size with the byte count of the encoded file, and the write is attempted
    // only when a buffer came back.
    uint8_t* file = PNG_Encode(pixels, width, height, &size);
    const bool written = file != nullptr && LoadSave_WriteSaveFile(name, file, size);
    // The encoded buffer is released whether or not the write succeeded.
    MEM_FREE(file);
    return written;
}

// The file name of a save, or null after the report for an empty one.
const char* SaveName(int32_t argc, const ScriptValue* args, int32_t i, const char* emptyMessage) {
    const char* name = Text(argc, args, i);
    // A non-string argument and an empty string both give the report and a null.
    if (name == nullptr || name[0] == '\0') {
        Report(emptyMessage);
        return nullptr;
    }
    return name;
}

// Shared by sprite_save and sprite_save_strip, which check in the same order: sprite, then file
// name.
constexpr char kSpriteSaveMissing[] = "Trying to save non-existing sprite bitmap.";
constexpr char kSpriteSaveEmptyName[] = "Trying to save sprite bitmap to empty image file name.";

RESOURCE_HANDLER(F_SpriteSave) {
    const CSprite* sprite = SpriteArg(argc, args);
    if (sprite == nullptr) {
        Report(kSpriteSaveMissing);
        return;
    }
    const char* name = SaveName(argc, args, 2, kSpriteSaveEmptyName);
    if (name == nullptr) return;
    // The frame is checked against the frame count, so with 3 frames the accepted values are 0, 1
    // and 2; 3 or -1 only produce the console line.
    const int32_t frame = Int(argc, args, 1);
    const CBitmap32* bitmap = frame >= 0 && frame < sprite->GetFrameCount() ? sprite->GetBitmap(frame) : nullptr;
    if (bitmap == nullptr || !bitmap->IsValid()) {
        dbg_csol.Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    // The PNG takes the sprite's width and height, not the bitmap's. The boolean from SavePng is
    // dropped, and the script gets no result back.
    SavePng(name, bitmap->GetData().pixels, sprite->GetWidth(), sprite->GetHeight());
}

RESOURCE_HANDLER(F_SpriteSaveStrip) {
    const CSprite* sprite = SpriteArg(argc, args);
    if (sprite == nullptr) {
        Report(kSpriteSaveMissing);
        return;
    }
    const char* name = SaveName(argc, args, 1, kSpriteSaveEmptyName);
    if (name == nullptr) return;
    // The strip places every frame side by side at the sprite's size, one PNG row holding row r of
    // each frame in turn.
    const int frames = sprite->GetFrameCount();
    const int width = sprite->GetWidth(), height = sprite->GetHeight();
    // With no frames, nothing is written and nothing is logged.
    if (frames <= 0) return;
    // Pre-filled opaque black; every pixel is overwritten when all frames are valid.
    std::vector<uint32_t> strip(size_t(frames) * width * height, kOpaque);
    for (int i = 0; i < frames; ++i) {
        const CBitmap32* bitmap = sprite->GetBitmap(i);
        // One missing or differently sized frame aborts the whole strip, so a partial strip is
        // never written.
        if (bitmap == nullptr || !bitmap->IsValid() || bitmap->GetWidth() != width || bitmap->GetHeight() != height) {
            dbg_csol.Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        const uint32_t* pixels = bitmap->GetData().pixels;
        // Row r of frame i starts at r*frames*width + i*width. With 3 frames of width 4, row 1 of
        // frame 2 starts at 1*12 + 8 = 20.
        for (int row = 0; row < height; ++row)
            std::memcpy(&strip[size_t(row) * frames * width + size_t(i) * width], pixels + size_t(row) * width,
                        size_t(width) * 4);
    }
    // The image is frames times width wide, for example 12 by the sprite height for the example
    // above.
    SavePng(name, strip.data(), frames * width, height);
}

// ---- Backgrounds ------------------------------------------------------------------------

CBackground* BackgroundArg(int32_t argc, const ScriptValue* args) { return Background_Data(Int(argc, args, 0)); }

RESOURCE_HANDLER(F_BackgroundExists) { SetBool(result, Background_Exists(Int(argc, args, 0))); }
RESOURCE_HANDLER(F_BackgroundName) { SetText(result, Background_GetName(Int(argc, args, 0))); }

template <int (*Get)(const CBackground*)>
RESOURCE_HANDLER(F_BackgroundGet) {
    // Same pattern as F_SpriteGet: -1 unless the background exists.
    SetReal(result, -1);
    if (const CBackground* background = BackgroundArg(argc, args)) SetReal(result, Get(background));
}
// Adapters for F_BackgroundGet, one property each.
int BackgroundWidth(const CBackground* b) { return b->GetWidth(); }
int BackgroundHeight(const CBackground* b) { return b->GetHeight(); }
int BackgroundTransparent(const CBackground* b) { return b->GetTransparent(); }
int BackgroundSmooth(const CBackground* b) { return b->GetSmooth(); }
int BackgroundPreload(const CBackground* b) { return b->GetPreload(); }

RESOURCE_HANDLER(F_BackgroundSetAlphaFromBackground) {
    CBackground* destination = Background_Data(Int(argc, args, 0));
    const CBackground* source = Background_Data(Int(argc, args, 1));
    // Silently does nothing unless both backgrounds exist; argument 0 receives the alpha and
    // argument 1 supplies it.
    if (destination != nullptr && source != nullptr) destination->SetAlphaFromBackground(source);
}

RESOURCE_HANDLER(F_BackgroundCreateColor) {
    // Background_AddNew's index is used without a null check on Background_Data. The three
    // arguments go to CreateColor in order.
    const int32_t index = Background_AddNew();
    Background_Data(index)->CreateColor(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2), true);
    SetReal(result, index);
}

// A background made at run time has its image in memory: it counts as
// preloaded, as background_create_color's does.
RESOURCE_HANDLER(F_BackgroundCreateGradient) {
    const int32_t index = Background_AddNew();
    Background_Data(index)->CreateGradient(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2),
                                           Int(argc, args, 3), Int(argc, args, 4), true);
    SetReal(result, index);
}

// The new index is the result even when the screen read fails.
RESOURCE_HANDLER(F_BackgroundCreateFromScreen) {
    const int32_t index = Background_AddNew();
    SetReal(result, index);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!ReadScreen(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2), Int(argc, args, 3), &pixels, &w, &h))
        return;
    const bool transparent = FlagAbove(argc, args, 4);
    // Passes false where the surface form passes true; width and height come from the bitmap that
    // was read.
    Background_Data(index)->CreateFromPixels(pixels.data(), w, h, transparent, FlagAbove(argc, args, 5), false,
                                             !transparent);
}

RESOURCE_HANDLER(F_BackgroundCreateFromSurface) {
    // As in the screen form, the index is returned before the read.
    const int32_t index = Background_AddNew();
    SetReal(result, index);
    // The requested size drives both the surface read and CreateFromPixels.
    const int32_t w = Int(argc, args, 3), h = Int(argc, args, 4);
    std::vector<uint32_t> pixels;
    if (!ReadSurface(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2), w, h, &pixels)) return;
    const bool transparent = FlagAbove(argc, args, 5);
    Background_Data(index)->CreateFromPixels(pixels.data(), w, h, transparent, FlagAbove(argc, args, 6), true,
                                             !transparent);
}

RESOURCE_HANDLER(F_BackgroundAdd) {
    // Both flags use FlagAt here, unlike sprite_add's mix of FlagAt and FlagAbove.
    SetReal(result, Background_Add(Text(argc, args, 0), FlagAt(argc, args, 1), FlagAt(argc, args, 2), true));
}

RESOURCE_HANDLER(F_BackgroundReplace) {
    const int32_t index = Int(argc, args, 0);
    // A missing background is reported and the result is left as the caller gave it.
    if (!Background_Exists(index)) {
        Report("Trying to replace non-existing background.");
        return;
    }
    // The file name may reach Background_Replace as null when argument 1 is not a string.
    SetBool(result, Background_Replace(index, Text(argc, args, 1), FlagAt(argc, args, 2), FlagAt(argc, args, 3), true));
}

RESOURCE_HANDLER(F_BackgroundDelete) {
    const int32_t index = Int(argc, args, 0);
    if (!Background_Exists(index)) {
        Report("Trying to delete non-existing background.");
        return;
    }
    // Unlike sprite deletion, nothing is marked dirty afterwards.
    SetBool(result, Background_Delete(index));
}

RESOURCE_HANDLER(F_BackgroundDuplicate) {
    const int32_t index = Int(argc, args, 0);
    if (!Background_Exists(index)) {
        Report("Trying to duplicate non-existing background.");
        return;
    }
    SetReal(result, Background_Duplicate(index));
}

RESOURCE_HANDLER(F_BackgroundAssign) {
    // Argument 0 is the destination and argument 1 the source; failure is answered as false and
    // reported.
    const bool assigned = Background_Assign(Int(argc, args, 0), Int(argc, args, 1));
    SetBool(result, assigned);
    if (!assigned) Report("Error assigning a background.");
}

RESOURCE_HANDLER(F_BackgroundSave) {
    const CBackground* background = BackgroundArg(argc, args);
    if (background == nullptr) {
        Report("Trying to save non-existing background bitmap.");
        return;
    }
    const char* name = SaveName(argc, args, 1, "Trying to save background bitmap to empty image file name.");
    if (name == nullptr) return;
    // Backgrounds keep one bitmap, so there is no frame argument; the file name is argument 1.
    const CBitmap32* bitmap = background->GetBitmapPixels();
    if (bitmap == nullptr || !bitmap->IsValid()) {
        dbg_csol.Output("background_save() failed - no bitmap data available\n");
        return;
    }
    // Here the PNG size comes from the bitmap itself, and the result of SavePng is dropped.
    SavePng(name, bitmap->GetData().pixels, bitmap->GetWidth(), bitmap->GetHeight());
}

// ---- Sounds -----------------------------------------------------------------------------

RESOURCE_HANDLER(F_SoundExists) {
    const int32_t index = Int(argc, args, 0);
    // True when the index exists in either table, the audio system's or the sound table's, checked
    // in that order.
    SetBool(result, Audio_Exists(index) || Sound_Exists(index));
}

// The name comes back as a string object; its c_str pointer is handed on within the same
// expression.
RESOURCE_HANDLER(F_SoundName) { SetText(result, Sound_GetName(Int(argc, args, 0)).c_str()); }

RESOURCE_HANDLER(F_SoundGetKind) {
    const CSound* sound = Sound_Data(Int(argc, args, 0));
    // The kind field is answered as a real, or -1 for a missing sound.
    SetReal(result, sound != nullptr ? sound->kind : -1);
}

RESOURCE_HANDLER(F_SoundGetPreload) {
    const CSound* sound = Sound_Data(Int(argc, args, 0));
    // Preload becomes 1 or 0, and -1 when no sound has that index.
    SetReal(result, sound != nullptr ? (sound->preload ? 1 : 0) : -1);
}

RESOURCE_HANDLER(F_SoundDiscard) {
    // When Audio_Enabled() is true, this handler and the sound handlers below return without
    // touching the sound table.
    if (Audio_Enabled()) return;
    if (CSound* sound = Sound_Data(Int(argc, args, 0))) sound->Discard();
}

RESOURCE_HANDLER(F_SoundRestore) {
    if (Audio_Enabled()) return;
    if (CSound* sound = Sound_Data(Int(argc, args, 0))) sound->Restore();
}

RESOURCE_HANDLER(F_SoundAdd) {
    // 0 is set first so the early return taken when Audio_Enabled() is true answers 0.
    SetReal(result, 0);
    if (Audio_Enabled()) return;
    const char* file = Text(argc, args, 0);
    // A non-string file argument is passed as "" to Sound_Add.
    SetReal(result, Sound_Add(file != nullptr ? file : "", Int(argc, args, 1), FlagAt(argc, args, 2)));
}

RESOURCE_HANDLER(F_SoundReplace) {
    // 0 is set first, as in sound_add; a missing sound is reported only when Audio_Enabled() is
    // false.
    SetReal(result, 0);
    if (Audio_Enabled()) return;
    const int32_t index = Int(argc, args, 0);
    if (!Sound_Exists(index)) {
        Report("Trying to replace non-existing sound.");
        return;
    }
    const char* file = Text(argc, args, 1);
    SetBool(result, Sound_Replace(index, file != nullptr ? file : "", Int(argc, args, 2), FlagAt(argc, args, 3)));
}

RESOURCE_HANDLER(F_SoundDelete) {
    // Same order as replace: result 0, audio check, then the existence check with its report.
    SetReal(result, 0);
    if (Audio_Enabled()) return;
    const int32_t index = Int(argc, args, 0);
    if (!Sound_Exists(index)) {
        Report("Trying to delete non-existing sound.");
        return;
    }
    SetBool(result, Sound_Delete(index));
}

// ---- Fonts ------------------------------------------------------------------------------

const CFontQL* FontArg(int32_t argc, const ScriptValue* args) { return Font_Data(Int(argc, args, 0)); }

RESOURCE_HANDLER(F_FontExists) { SetBool(result, Font_Exists(Int(argc, args, 0))); }
RESOURCE_HANDLER(F_FontName) { SetText(result, Font_GetName(Int(argc, args, 0))); }

RESOURCE_HANDLER(F_FontGetFontName) {
    const CFontQL* font = FontArg(argc, args);
    // "" for a missing font, so a script always gets a string back.
    SetText(result, font != nullptr ? font->GetFontName() : "");
}

template <int (*Get)(const CFontQL*)>
RESOURCE_HANDLER(F_FontGet) {
    // Same pattern as the sprite and background getters: -1 unless the font exists.
    SetReal(result, -1);
    if (const CFontQL* font = FontArg(argc, args)) SetReal(result, Get(font));
}
// Adapters for F_FontGet, one property each.
int FontSize(const CFontQL* f) { return f->GetSize(); }
int FontBold(const CFontQL* f) { return f->GetBold(); }
int FontItalic(const CFontQL* f) { return f->GetItalic(); }
int FontFirst(const CFontQL* f) { return f->GetFirst(); }
int FontLast(const CFontQL* f) { return f->GetLast(); }

RESOURCE_HANDLER(F_FontAdd) {
    const char* face = Text(argc, args, 0);
    // A non-string face becomes "". Arguments 2 and 3 use FlagAt.
    SetReal(result, Font_Add(face != nullptr ? face : "", Int(argc, args, 1), FlagAt(argc, args, 2),
                             FlagAt(argc, args, 3), Int(argc, args, 4), Int(argc, args, 5)));
}

// Shared by font_add_sprite and font_add_sprite_ext, which both check the sprite before touching
// the font table.
constexpr char kFontFromMissingSprite[] = "Trying to create font from non-existing sprite.";

RESOURCE_HANDLER(F_FontAddSprite) {
    const int32_t sprite = Int(argc, args, 0);
    if (!Sprite_Exists(sprite)) {
        Report(kFontFromMissingSprite);
        return;
    }
    // Argument 2 uses FlagAt; the other three are passed as whole numbers.
    SetReal(result, Font_AddSprite(sprite, Int(argc, args, 1), FlagAt(argc, args, 2), Int(argc, args, 3)));
}

RESOURCE_HANDLER(F_FontAddSpriteExt) {
    const int32_t sprite = Int(argc, args, 0);
    if (!Sprite_Exists(sprite)) {
        Report(kFontFromMissingSprite);
        return;
    }
    const char* map = Text(argc, args, 1);
    // Argument 1 is passed as text, with "" when it is not a string.
    SetReal(result, Font_AddSpriteExt(sprite, map != nullptr ? map : "", FlagAt(argc, args, 2), Int(argc, args, 3)));
}

// Shared by font_replace and the check in ReplaceSpriteArgs.
constexpr char kFontReplaceMissing[] = "Trying to replace non-existing font.";

RESOURCE_HANDLER(F_FontReplace) {
    const int32_t index = Int(argc, args, 0);
    if (!Font_Exists(index)) {
        Report(kFontReplaceMissing);
        return;
    }
    const char* face = Text(argc, args, 1);
    // Same argument layout as font_add, shifted by one because argument 0 is the font index.
    SetBool(result, Font_Replace(index, face != nullptr ? face : "", Int(argc, args, 2), FlagAt(argc, args, 3),
                                 FlagAt(argc, args, 4), Int(argc, args, 5), Int(argc, args, 6)));
}

// The sprite of a font_replace_sprite form, or -1 after the report.
int32_t ReplaceSpriteArgs(int32_t argc, const ScriptValue* args) {
    // The font is checked before the sprite, so when both are missing only the font message
    // appears.
    if (!Font_Exists(Int(argc, args, 0))) {
        Report(kFontReplaceMissing);
        return -1;
    }
    const int32_t sprite = Int(argc, args, 1);
    if (!Sprite_Exists(sprite)) {
        Report("Trying to replace font from non-existing sprite.");
        return -1;
    }
    return sprite;
}

RESOURCE_HANDLER(F_FontReplaceSprite) {
    const int32_t sprite = ReplaceSpriteArgs(argc, args);
    // A negative value is taken as the signal that a report was already made.
    if (sprite < 0) return;
    // The font index is read again from argument 0; ReplaceSpriteArgs checks it but returns only
    // the sprite.
    SetBool(result, Font_ReplaceSprite(Int(argc, args, 0), sprite, Int(argc, args, 2), FlagAt(argc, args, 3),
                                       Int(argc, args, 4)));
}

RESOURCE_HANDLER(F_FontReplaceSpriteExt) {
    const int32_t sprite = ReplaceSpriteArgs(argc, args);
    if (sprite < 0) return;
    const char* map = Text(argc, args, 2);
    // Argument 2 is passed as text, with "" when it is not a string.
    SetBool(result, Font_ReplaceSpriteExt(Int(argc, args, 0), sprite, map != nullptr ? map : "",
                                          FlagAt(argc, args, 3), Int(argc, args, 4)));
}

RESOURCE_HANDLER(F_FontDelete) {
    const int32_t index = Int(argc, args, 0);
    // A missing font is reported and the result is left as the caller gave it.
    if (!Font_Exists(index)) {
        Report("Trying to delete non-existing font.");
        return;
    }
    SetBool(result, Font_Delete(index));
}

// One registration record: the script name, its handler and the argument count that
// InitResourceFunctions passes to Function_Add.
struct ResourceEntry {
    const char* name;
    BuiltinHandler handler;
    int32_t argumentCount;
};

// Several names share one handler, such as sprite_name and sprite_get_name, and the cache-size and
// texture-page names all map to F_ResultZero. The counts are what gets registered, whether or not
// a handler reads that many arguments.
const ResourceEntry kMediaResourceFunctions[] = {
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_name", F_SpriteName, 1},
    {"sprite_get_name", F_SpriteName, 1},
    {"sprite_get_number", F_SpriteGet<SpriteNumber>, 1},
    {"sprite_get_width", F_SpriteGet<SpriteWidth>, 1},
    {"sprite_get_height", F_SpriteGet<SpriteHeight>, 1},
    {"sprite_get_transparent", F_SpriteGet<SpriteTransparent>, 1},
    {"sprite_get_smooth", F_SpriteGet<SpriteSmooth>, 1},
    {"sprite_get_preload", F_SpriteGet<SpritePreload>, 1},
    {"sprite_get_xoffset", F_SpriteGet<SpriteXOffset>, 1},
    {"sprite_get_yoffset", F_SpriteGet<SpriteYOffset>, 1},
    {"sprite_get_bbox_mode", F_SpriteGet<SpriteBBoxMode>, 1},
    {"sprite_get_bbox_left", F_SpriteGet<SpriteBBoxLeft>, 1},
    {"sprite_get_bbox_right", F_SpriteGet<SpriteBBoxRight>, 1},
    {"sprite_get_bbox_top", F_SpriteGet<SpriteBBoxTop>, 1},
    {"sprite_get_bbox_bottom", F_SpriteGet<SpriteBBoxBottom>, 1},
    {"sprite_get_precise", F_SpriteGet<SpritePrecise>, 1},
    {"sprite_set_offset", F_SpriteSetOffset, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBBox, 5},
    {"sprite_set_precise", F_SpriteSetPrecise, 2},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_cache_size", F_ResultZero, 2},
    {"font_set_cache_size", F_ResultZero, 2},
    {"sprite_set_cache_size_ext", F_ResultZero, 3},
    {"sprite_get_tpe", F_ResultZero, 2},
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 7},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
    {"sprite_add_sprite", F_Unsupported, 1},
    {"sprite_replace_sprite", F_Unsupported, 2},
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
    {"sprite_save", F_SpriteSave, 3},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
    {"background_exists", F_BackgroundExists, 1},
    {"background_name", F_BackgroundName, 1},
    {"background_get_name", F_BackgroundName, 1},
    {"background_get_width", F_BackgroundGet<BackgroundWidth>, 1},
    {"background_get_height", F_BackgroundGet<BackgroundHeight>, 1},
    {"background_get_transparent", F_BackgroundGet<BackgroundTransparent>, 1},
    {"background_get_smooth", F_BackgroundGet<BackgroundSmooth>, 1},
    {"background_get_preload", F_BackgroundGet<BackgroundPreload>, 1},
    {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2},
    {"background_create_color", F_BackgroundCreateColor, 3},
    {"background_create_gradient", F_BackgroundCreateGradient, 5},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 6},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 7},
    {"background_add", F_BackgroundAdd, 3},
    {"background_replace", F_BackgroundReplace, 4},
    {"background_add_background", F_Unsupported, 1},
    {"background_replace_background", F_Unsupported, 2},
    {"background_delete", F_BackgroundDelete, 1},
    {"background_duplicate", F_BackgroundDuplicate, 1},
    {"background_assign", F_BackgroundAssign, 2},
    {"background_save", F_BackgroundSave, 2},
    {"sound_exists", F_SoundExists, 1},
    {"sound_name", F_SoundName, 1},
    {"sound_get_name", F_SoundName, 1},
    {"sound_get_kind", F_SoundGetKind, 1},
    {"sound_get_preload", F_SoundGetPreload, 1},
    {"sound_discard", F_SoundDiscard, 1},
    {"sound_restore", F_SoundRestore, 1},
    {"sound_add", F_SoundAdd, 3},
    {"sound_replace", F_SoundReplace, 4},
    {"sound_delete", F_SoundDelete, 1},
    {"font_exists", F_FontExists, 1},
    {"font_name", F_FontName, 1},
    {"font_get_name", F_FontName, 1},
    {"font_get_fontname", F_FontGetFontName, 1},
    {"font_get_size", F_FontGet<FontSize>, 1},
    {"font_get_bold", F_FontGet<FontBold>, 1},
    {"font_get_italic", F_FontGet<FontItalic>, 1},
    {"font_get_first", F_FontGet<FontFirst>, 1},
    {"font_get_last", F_FontGet<FontLast>, 1},
    {"font_add", F_FontAdd, 6},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
    {"font_replace", F_FontReplace, 7},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},
};

}  // namespace

// Registers every table entry with Function_Add in table order, then calls
// InitResourceWorldFunctions.
void InitResourceFunctions() {
    for (const ResourceEntry& entry : kMediaResourceFunctions)
        Function_Add(entry.name, entry.handler, entry.argumentCount);
    InitResourceWorldFunctions();
}
