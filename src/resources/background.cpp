// Backgrounds and the background table.
#include "resources/background.h"

#include <cstring>

#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "graphics/bitmap32.h"
#include "graphics/graphics.h"
#include "graphics/texture_page.h"
#include "resources/sprite.h"
#include "resources/sprite_image.h"
#include "resources/sprite_table.h"

namespace {

// BGND entry: name, transparent, smooth, preload, texture-page entry.
constexpr uint32_t kEntryBytes = 20;
// Offsets in a BGND entry: the flag words start after the name at 0, so transparent is at 4,
// smooth at 8 and preload at 12, followed by the page at 16.
constexpr uint32_t kEntryFlags = 4;
constexpr uint32_t kEntryPage = 16;
// Given to the table each time it makes a slot at run time.
constexpr char kNewBackgroundPrefix[] = "__newbackground";

// The table that every Background_ function works on.
ResourceTable<CBackground> s_backgrounds;

}  // namespace

CBackground::~CBackground() { Clear(); }

// Returns the background to empty. The bitmap and texture are freed, but the texture-page entry is
// only forgotten, because Clear never frees it.
void CBackground::Clear()
{
    delete m_bitmap;
    m_bitmap = nullptr;
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = 0;
    m_tpe = nullptr;
    FreeTexture();
}

bool CBackground::LoadFromChunk(const WadChunk& chunk, uint32_t entry)
{
    Clear();
    // The bounds check comes before any read, so all five words lie inside the chunk.
    if (!chunk.Contains(entry, kEntryBytes)) return Wad_Fail("a background entry runs past the BGND chunk");
    m_transparent = Wad_U32At(entry + kEntryFlags) != 0;
    m_smooth = Wad_U32At(entry + kEntryFlags + 4) != 0;
    m_preload = Wad_U32At(entry + kEntryFlags + 8) != 0;
    m_tpe = TPE_At(Wad_U32At(entry + kEntryPage));
    if (m_tpe == nullptr) return Wad_Fail("a background has no texture-page entry");
    // A background from the chunk has no bitmap: its size comes from the page entry, and it is
    // drawn through it.
    m_width = m_tpe->fullWidth;
    m_height = m_tpe->fullHeight;
    return true;
}

void CBackground::FreeTexture()
{
    GR_Texture_Free(m_texture);
    // -1 marks "no texture" for the drawing calls.
    m_texture = -1;
}

void CBackground::CreateTexture()
{
    FreeTexture();
    // Backgrounds from the chunk have no bitmap, so they get no texture of their own.
    if (m_bitmap == nullptr) return;
    m_texture = GR_Texture_Create_From_Bitmap(m_bitmap);
    if (m_preload) GR_Texture_Preload(m_texture);
}

// Takes ownership of the bitmap, which Clear deletes later. Every caller shown clears first, so no
// earlier bitmap is lost.
void CBackground::TakeBitmap(CBitmap32* bitmap, bool preload)
{
    m_bitmap = bitmap;
    m_preload = preload;
    CreateTexture();
}

bool CBackground::CreateFromPixels(const uint32_t* pixels, int width, int height, bool transparent, bool smooth,
                                   bool preload, bool keepAlpha)
{
    Clear();
    CBitmap32* bitmap = Image_FromPixels(pixels, width, height, {keepAlpha, transparent, smooth});
    // When no bitmap can be made, the background stays cleared.
    if (bitmap == nullptr) return false;
    m_transparent = transparent;
    m_smooth = smooth;
    m_width = width;
    m_height = height;
    TakeBitmap(bitmap, preload);
    return true;
}

// A file that does not decode is a failure: the caller drops the slot.
bool CBackground::LoadFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    if (name == nullptr) return false;
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadSaveThenBundleFile(name, &size);
    if (data == nullptr) return false;
    int width = 0, height = 0;
    // The decoded pixels are used only between the two PNG_Free calls. The file data is freed
    // whether or not decoding worked.
    PNG_Free();
    const uint32_t* pixels = PNG_LoadToBitmap(data, size, &width, &height, 0);
    // When the file does not decode, CreateFromPixels is never reached, so nothing is cleared and
    // a replaced background keeps its old contents.
    const bool made = pixels != nullptr && CreateFromPixels(pixels, width, height, transparent, smooth, preload,
                                                            keepAlpha);
    PNG_Free();
    MEM_FREE(data);
    return made;
}

// Width and height keep what was asked (0 stays 0, so nothing is drawn
// stretched); the bitmap is at least 1 x 1.
namespace {

// The largest side of a background made at run time, as for images read
// from files: a larger one (a script's mistake) stays empty instead of
// asking for gigabytes.
constexpr int kMaxCreatedSide = 16384;

// For example, 20000 x 10 fails, and the background is left cleared with a size of 0 x 0.
bool SidesFit(int width, int height) { return width <= kMaxCreatedSide && height <= kMaxCreatedSide; }

}  // namespace

void CBackground::CreateColor(int width, int height, int colour, bool preload)
{
    Clear();
    if (!SidesFit(width, height)) return;
    m_width = width;
    m_height = height;
    TakeBitmap(new CBitmap32(width, height, colour), preload);
}

void CBackground::CreateGradient(int width, int height, int colour1, int colour2, int kind, bool preload)
{
    Clear();
    if (!SidesFit(width, height)) return;
    m_width = width;
    m_height = height;
    TakeBitmap(CBitmap32::CreateGradient(width, height, colour1, colour2, kind), preload);
}

void CBackground::SetAlphaFromBackground(const CBackground* other)
{
    // Backgrounds read from the chunk have no bitmap, so both sides need one made at run time.
    if (other == nullptr || m_bitmap == nullptr || other->m_bitmap == nullptr) {
        dbg_csol.Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    m_bitmap->SetAlphaFromBitmap(other->m_bitmap);
    // The texture is rebuilt so that the new alpha is drawn.
    CreateTexture();
}

void CBackground::Assign(const CBackground* other)
{
    // Without the self check, Clear would delete the bitmap about to be copied.
    if (other == nullptr || other == this) return;
    Clear();
    m_width = other->m_width;
    m_height = other->m_height;
    m_transparent = other->m_transparent;
    m_smooth = other->m_smooth;
    m_preload = other->m_preload;
    m_tpe = other->m_tpe;
    // The bitmap is copied deeply, while the page entry pointer is shared with the source.
    if (other->m_bitmap != nullptr) m_bitmap = new CBitmap32(*other->m_bitmap);
    CreateTexture();
}

// ---- Drawing -------------------------------------------------------------------------

void CBackground::Draw(float x, float y) const
{
    // A page entry, when present, takes priority; backgrounds made at run time have none and draw
    // their own texture.
    if (m_tpe != nullptr)
        GR_TPE_Draw(m_tpe, x, y);
    else
        GR_Texture_Draw(m_texture, x, y);
}

void CBackground::DrawExt(float x, float y, float xscale, float yscale, float angle, int colour, float alpha) const
{
    // Angles come in degrees and are drawn in radians.
    const float radians = Sprite_DegreesToRadians(angle);
    if (m_tpe != nullptr)
        GR_TPE_Draw_Ext(m_tpe, 0, 0, x, y, xscale, yscale, radians, colour, alpha);
    else
        GR_Texture_Draw_Ext(m_texture, 0, 0, x, y, xscale, yscale, radians, colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float width, float height, int colour, float alpha) const
{
    // A 0 x 0 background (for example, one whose sides were too large) returns early, which avoids
    // dividing by zero. Stretching a 64-wide background to 128 gives xscale 2.
    if (width <= 0 || height <= 0 || m_width == 0 || m_height == 0) return;
    const float xscale = width / m_width, yscale = height / m_height;
    if (m_tpe != nullptr)
        GR_TPE_Draw_Ext(m_tpe, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    else
        GR_Texture_Draw_Ext(m_texture, 0, 0, x, y, xscale, yscale, 0, colour, alpha);
}

void CBackground::DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                           float yscale, int colour, float alpha) const
{
    // Same dispatch as Draw: the rectangle is taken from the page entry or from the texture.
    if (m_tpe != nullptr)
        GR_TPE_Draw_Part(m_tpe, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
    else
        GR_Texture_Draw_Part(m_texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

void CBackground::DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                              float yscale, float angle, int colour1, int colour2, int colour3, int colour4,
                              float alpha) const
{
    const float radians = Sprite_DegreesToRadians(angle);
    if (m_tpe != nullptr)
        GR_TPE_Draw_General(m_tpe, left, top, width, height, x, y, xscale, yscale, radians, colour1, colour2, colour3,
                            colour4, alpha);
    else
        GR_Texture_Draw_General(m_texture, left, top, width, height, x, y, xscale, yscale, radians, colour1, colour2,
                                colour3, colour4, alpha);
}

void CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float regionLeft,
                            float regionTop, float regionWidth, float regionHeight, int colour, float alpha) const
{
    // Tiling stays inside the given region, with the same dispatch as Draw.
    if (m_tpe != nullptr)
        GR_TPE_Draw_Tiled(m_tpe, 0, 0, x, y, xscale, yscale, htiled, vtiled, regionLeft, regionTop, regionWidth,
                          regionHeight, colour, alpha);
    else
        GR_Texture_Draw_Tiled(m_texture, 0, 0, x, y, xscale, yscale, htiled, vtiled, regionLeft, regionTop,
                              regionWidth, regionHeight, colour, alpha);
}

// ---- The table -------------------------------------------------------------------------

bool Background_Load(const WadChunk& chunk) { return s_backgrounds.LoadChunk(chunk, "background"); }

void Background_InitTextures()
{
    // Paired with Background_FreeTextures: the textures come and go while the bitmaps stay, so
    // they can be rebuilt from them.
    s_backgrounds.ForEachUsed([](CBackground* background) { background->CreateTexture(); });
}

void Background_FreeTextures()
{
    s_backgrounds.ForEachUsed([](CBackground* background) { background->FreeTexture(); });
}

int Background_Number() { return s_backgrounds.Count(); }
bool Background_Exists(int index) { return s_backgrounds.Exists(index); }
CBackground* Background_Data(int index) { return s_backgrounds.Data(index); }
const char* Background_GetName(int index) { return s_backgrounds.Name(index); }
int Background_Find(const char* name) { return s_backgrounds.Find(name); }

namespace {

int AddFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    // A name that does not resolve adds no slot.
    if (!Image_FileResolves(name)) return -1;
    const int index = s_backgrounds.AppendNew(kNewBackgroundPrefix);
    if (!s_backgrounds.Data(index)->LoadFromFile(name, transparent, smooth, preload, keepAlpha)) {
        // The slot made above is removed again, so a failed add leaves the count as it was and
        // answers -1.
        s_backgrounds.DropLast();
        return -1;
    }
    return index;
}

bool ReplaceFile(int index, const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    if (!s_backgrounds.InRange(index) || !Image_FileResolves(name)) return false;
    // Ensure gives the index a background, made with the prefix if needed, before loading into it.
    return s_backgrounds.Ensure(index, kNewBackgroundPrefix)->LoadFromFile(name, transparent, smooth, preload, keepAlpha);
}

}  // namespace

int Background_Add(const char* name, bool transparent, bool smooth, bool preload)
{
    // An opaque background keeps the file's alpha, while a transparent one does not.
    return AddFile(name, transparent, smooth, preload, !transparent);
}

bool Background_Replace(int index, const char* name, bool transparent, bool smooth, bool preload)
{
    return ReplaceFile(index, name, transparent, smooth, preload, !transparent);
}

// The alpha variants always keep the file's alpha, mark the background transparent and turn
// smoothing off.
int Background_AddAlpha(const char* name, bool preload) { return AddFile(name, true, false, preload, true); }

bool Background_ReplaceAlpha(int index, const char* name, bool preload)
{
    return ReplaceFile(index, name, true, false, preload, true);
}

bool Background_Delete(int index) { return s_backgrounds.Delete(index); }
int Background_Duplicate(int index) { return s_backgrounds.Duplicate(index, kNewBackgroundPrefix); }
bool Background_Assign(int destination, int source)
{
    return s_backgrounds.AssignTo(destination, source, kNewBackgroundPrefix);
}

int Background_AddNew() { return s_backgrounds.AppendNew(kNewBackgroundPrefix); }

// Empties the whole table, chunk-loaded backgrounds included.
void Background_Free() { s_backgrounds.DeleteAll(); }
