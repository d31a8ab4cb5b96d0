// CSprite: loading, frames, textures, bounding box and radius, drawing.
// Collision masks and the precise tests are in mask.cpp.
#include "resources/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "graphics/bitmap32.h"
#include "graphics/gr_core.h"
#include "graphics/graphics.h"
#include "graphics/texture_page.h"
#include "resources/sprite_image.h"

namespace {

// SPRT entry: word offsets.
constexpr uint32_t kEntryWidth = 4;
constexpr uint32_t kEntryBBox = 12;  // left, right, bottom, top
constexpr uint32_t kEntryFlags = 28; // transparent, smooth, preload
constexpr uint32_t kEntryBBoxMode = 40;
constexpr uint32_t kEntryPrecise = 44;
constexpr uint32_t kEntryOrigin = 48;
constexpr uint32_t kEntryFrameCount = 56;
// The frame count word is followed by one texture-page offset per frame, and then by the mask
// count word and the mask data.
constexpr uint32_t kEntryFrames = 60;
// Pi as the single-precision value the angles of resources are turned with.
constexpr double kPiSingle = 3.1415927410125732;

}  // namespace

// The product is taken in double with the single-precision pi and then rounded to float; for
// example, 180 degrees gives kPiSingle as a float.
float Sprite_DegreesToRadians(float degrees) { return float(degrees * kPiSingle / 180.0); }

CSprite::CSprite() = default;

CSprite::~CSprite() { Clear(); }

// Count must be positive. Negative indices wrap from the end: index -1 with count 4 gives -1 % 4 =
// -1, then 3; index 9 gives 1.
int CSprite::WrapIndex(int index, int count)
{
    int frame = index % count;
    return frame < 0 ? frame + count : frame;
}

// -1 when there are no frames, so every draw and lookup that uses FrameOf returns early.
int CSprite::FrameOf(int index) const { return m_frameCount > 0 ? WrapIndex(index, m_frameCount) : -1; }

// ---- Life cycle -------------------------------------------------------------------

void CSprite::FreeBitmaps()
{
    for (int i = 0; i < m_bitmapCount; ++i) delete m_bitmaps[i];
    MEM_FREE(m_bitmaps);
    m_bitmaps = nullptr;
    m_bitmapCount = 0;
}

// Each id becomes -1, but the array and m_textureCount stay, so CreateTextures can reuse the array
// when the count is unchanged.
void CSprite::FreeTextures()
{
    for (int i = 0; i < m_textureCount; ++i) {
        GR_Texture_Free(m_textures[i]);
        m_textures[i] = -1;
    }
}

// Everything back to the defaults except the separate-masks flag and the
// bounding radius, which keep their values.
void CSprite::Clear()
{
    FreeTextures();
    MEM_FREE(m_textures);
    m_textures = nullptr;
    m_textureCount = 0;
    FreeBitmaps();
    FreeMasks();
    MEM_FREE(m_tpe);
    m_tpe = nullptr;
    m_bboxMode = kBBoxAutomatic;
    m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
    m_frameCount = 0;
    m_width = m_height = 1;
    m_xorig = m_yorig = 0;
    // A cleared sprite is a 1x1 frame with an automatic box, precise, transparent, preloaded and
    // not smoothed.
    m_precise = m_transparent = m_preload = 1;
    m_smooth = 0;
}

// ---- The game file ------------------------------------------------------------------

bool CSprite::ReadChunkFrames(const WadChunk& chunk, uint32_t at)
{
    // The bound covers the frame words plus one more for the mask count that follows them; for
    // example, 3 frames need 16 bytes. The 64-bit product cannot wrap.
    if (m_frameCount < 0 || !chunk.Contains(at, uint64_t(m_frameCount) * 4 + 4))
        return Wad_Fail("a sprite's frame list runs past the SPRT chunk");
    if (m_frameCount == 0) return true;
    m_tpe = static_cast<TexturePageEntry**>(MEM_ALLOC(sizeof(TexturePageEntry*) * size_t(m_frameCount)));
    for (int i = 0; i < m_frameCount; ++i) {
        // Each word is a texture-page offset that TPE_At resolves, and a null entry fails the
        // load.
        m_tpe[i] = TPE_At(Wad_U32At(at + 4 * uint32_t(i)));
        if (m_tpe[i] == nullptr) return Wad_Fail("frame %d of a sprite has no texture-page entry", i);
    }
    return true;
}

bool CSprite::LoadFromChunk(const WadChunk& chunk, uint32_t entry)
{
    Clear();
    // kEntryFrames bytes make up the fixed part of an entry, which must be present before any
    // field is read.
    if (!chunk.Contains(entry, kEntryFrames)) return Wad_Fail("a sprite entry runs past the SPRT chunk");
    m_width = Wad_I32At(entry + kEntryWidth);
    m_height = Wad_I32At(entry + kEntryWidth + 4);
    m_bboxLeft = Wad_I32At(entry + kEntryBBox);
    m_bboxRight = Wad_I32At(entry + kEntryBBox + 4);
    m_bboxBottom = Wad_I32At(entry + kEntryBBox + 8);
    m_bboxTop = Wad_I32At(entry + kEntryBBox + 12);
    m_transparent = Wad_I32At(entry + kEntryFlags) != 0;
    m_smooth = Wad_I32At(entry + kEntryFlags + 4) != 0;
    m_preload = Wad_I32At(entry + kEntryFlags + 8) != 0;
    m_bboxMode = Wad_I32At(entry + kEntryBBoxMode);
    m_precise = Wad_I32At(entry + kEntryPrecise) != 0;
    m_xorig = Wad_I32At(entry + kEntryOrigin);
    m_yorig = Wad_I32At(entry + kEntryOrigin + 4);
    m_frameCount = Wad_I32At(entry + kEntryFrameCount);
    if (m_width < 0 || m_height < 0) return Wad_Fail("a sprite has a negative size");
    // The box is clamped to the declared size before frames are read, so even a damaged entry
    // leaves a box on the frame.
    ClampBoundingBox();
    if (!ReadChunkFrames(chunk, entry + kEntryFrames)) return false;
    // For example, with 2 frames the mask count is at entry+68 and the masks start at entry+72.
    const uint32_t masksAt = entry + kEntryFrames + 4 * uint32_t(m_frameCount);
    // Every sprite gets its radius, masks or not: culling must see the whole
    // frame, not the origin alone.
    ComputeRadius();
    return UnpackChunkMasks(chunk, masksAt + 4, Wad_I32At(masksAt));
}

// ---- Pixels -------------------------------------------------------------------------

void CSprite::AppendBitmap(CBitmap32* bitmap)
{
    // Grows the array by one pointer per call; the sprite owns each appended bitmap and
    // FreeBitmaps deletes it.
    m_bitmaps = static_cast<CBitmap32**>(MEM_REALLOC(m_bitmaps, sizeof(CBitmap32*) * size_t(m_bitmapCount + 1)));
    m_bitmaps[m_bitmapCount++] = bitmap;
}

// Cuts one converted image into `frames` frames side by side.
bool CSprite::BuildFromImage(const uint32_t* pixels, int width, int height, int frames, bool transparent, bool smooth,
                             bool keepAlpha)
{
    dbg_csol.Output("calling pLoader->Create\n");
    dbg_csol.Output("calling Clear()\n");
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    // A frame count below 1 is treated as a single frame.
    if (frames < 1) frames = 1;
    // With keepAlpha the image keeps its alpha, and the transparency and smoothing options are
    // turned off.
    const ImageOptions options{keepAlpha, !keepAlpha && transparent, !keepAlpha && smooth};
    CBitmap32* image = pixels != nullptr ? Image_FromPixels(pixels, width, height, options) : nullptr;
    // The strip must give each frame at least one column; for example, 3 columns cut into 4 frames
    // fail and leave the sprite cleared.
    if (image == nullptr || width / frames < 1) {
        delete image;
        dbg_csol.Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return false;
    }
    dbg_csol.Output("About to get widths and heights\n");
    // Integer division drops any leftover columns: 100 columns in 3 frames give 33 each, and
    // column 99 is never used.
    m_width = width / frames;
    m_height = height;
    dbg_csol.Output("TBitmap has w=%d, h=%d\n", m_width, m_height);
    for (int i = 0; i < frames; ++i) AppendBitmap(new CBitmap32(image, i * m_width, 0, m_width, m_height));
    m_frameCount = frames;
    // Every frame is a copy of a strip region, so the whole image can be deleted here.
    delete image;
    return true;
}

// Order matters: textures come from the bitmaps, the box (which also sets the radius) scans the
// bitmaps, and the masks follow the box.
void CSprite::FinishPixelLoad(int xorig, int yorig, bool precise)
{
    m_xorig = xorig;
    m_yorig = yorig;
    m_bboxMode = kBBoxAutomatic;
    m_preload = 1;
    m_precise = precise;
    CreateTextures();
    ComputeBoundingBox();
    ComputeMasks();
}

bool CSprite::LoadFromPixels(const uint32_t* pixels, int width, int height, int frames, bool precise, bool smooth,
                             int xorig, int yorig, bool keepAlpha)
{
    // Transparent is always false here, so the automatic box ComputeBoundingBox gives is the whole
    // frame.
    if (!BuildFromImage(pixels, width, height, frames, false, smooth, keepAlpha)) return false;
    FinishPixelLoad(xorig, yorig, precise);
    return true;
}

bool CSprite::LoadFromMemory(const void* data, int size, int frames, bool precise, bool transparent, bool smooth,
                             int xorig, int yorig, bool keepAlpha)
{
    int width = 0, height = 0;
    // The decoder is released before decoding and again only after BuildFromImage has used the
    // pixels.
    PNG_Free();
    const uint32_t* pixels = PNG_LoadToBitmap(data, size, &width, &height, 0);
    const bool built = BuildFromImage(pixels, width, height, frames, transparent, smooth, keepAlpha);
    PNG_Free();
    if (!built) return false;
    FinishPixelLoad(xorig, yorig, precise);
    return true;
}

bool CSprite::LoadFromFile(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload,
                           int xorig, int yorig, bool keepAlpha)
{
    (void)preload;  // a sprite built from a file is always preloaded
    if (name == nullptr) return false;
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadSaveThenBundleFile(name, &size);
    if (data == nullptr) return false;
    // The file's bytes are freed whether or not loading succeeds.
    const bool loaded = LoadFromMemory(data, size, frames, precise, transparent, smooth, xorig, yorig, keepAlpha);
    MEM_FREE(data);
    return loaded;
}

bool CSprite::CreateFromSurface(const uint32_t* pixels, int width, int height, bool precise, bool transparent,
                                bool smooth, bool preload, int xorig, int yorig, bool copyAlpha)
{
    if (!BuildFromImage(pixels, width, height, 1, transparent, smooth, copyAlpha)) return false;
    FinishPixelLoad(xorig, yorig, precise);
    // The textures were already created and preloaded while m_preload was 1; this sets only the
    // flag.
    m_preload = preload;
    return true;
}

void CSprite::AddFromSurface(const uint32_t* pixels, int width, int height, bool transparent, bool smooth,
                             bool copyAlpha)
{
    // A temporary one-frame sprite whose bitmaps Merge copies; its destructor frees its own. If
    // the build fails, this sprite is unchanged.
    CSprite frame;
    if (!frame.BuildFromImage(pixels, width, height, 1, transparent, smooth, copyAlpha)) return;
    Merge(&frame);
}

void CSprite::Merge(const CSprite* other)
{
    // Game-file sprites, which have page entries and no bitmaps, and empty sources are left alone.
    if (other == nullptr || other->m_bitmapCount == 0 || m_tpe != nullptr) return;
    // The first frames added set the sprite's size, and every later frame is resized to it.
    if (m_frameCount == 0) {
        m_width = other->m_width;
        m_height = other->m_height;
    }
    // Counted once: a sprite merged into itself doubles rather than growing
    // without end.
    const int count = other->m_bitmapCount;
    for (int i = 0; i < count; ++i) {
        auto* copy = new CBitmap32(*other->m_bitmaps[i]);
        copy->Resize(m_width, m_height);
        AppendBitmap(copy);
    }
    // Frames always equal bitmaps after a merge, followed by new textures, a new box and new
    // masks.
    m_frameCount = m_bitmapCount;
    CreateTextures();
    ComputeBoundingBox();
    ComputeMasks();
}

void CSprite::Assign(const CSprite* other)
{
    if (other == nullptr || other == this) return;
    Clear();
    m_width = other->m_width;
    m_height = other->m_height;
    m_bboxLeft = other->m_bboxLeft, m_bboxTop = other->m_bboxTop;
    m_bboxRight = other->m_bboxRight, m_bboxBottom = other->m_bboxBottom;
    m_transparent = other->m_transparent;
    m_smooth = other->m_smooth;
    m_preload = other->m_preload;
    m_bboxMode = other->m_bboxMode;
    m_precise = other->m_precise;
    m_xorig = other->m_xorig, m_yorig = other->m_yorig;
    m_frameCount = other->m_frameCount;
    m_radius = other->m_radius;
    m_separateMasks = other->m_separateMasks;
    // Only the array of entry pointers is copied, so both sprites point at the same page entries.
    if (other->m_tpe != nullptr) {
        const size_t bytes = sizeof(TexturePageEntry*) * size_t(other->m_frameCount);
        m_tpe = static_cast<TexturePageEntry**>(MEM_ALLOC(bytes));
        memcpy(m_tpe, other->m_tpe, bytes);
    }
    for (int i = 0; i < other->m_bitmapCount; ++i) AppendBitmap(new CBitmap32(*other->m_bitmaps[i]));
    CreateTextures();
    ComputeMasks();
    // A game-file copy has no pixels to build masks from: it takes the
    // loaded ones, so that it collides exactly as its source does.
    if (m_tpe != nullptr && other->m_masksPresent) {
        m_masks = static_cast<SpriteMask*>(MEM_ALLOC(sizeof(SpriteMask) * size_t(other->m_maskCount)));
        for (int i = 0; i < other->m_maskCount; ++i) {
            m_masks[i].size = other->m_masks[i].size;
            m_masks[i].bytes = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(other->m_masks[i].size));
            memcpy(m_masks[i].bytes, other->m_masks[i].bytes, other->m_masks[i].size);
        }
        m_maskCount = other->m_maskCount;
        m_masksPresent = 1;
    }
}

void CSprite::SetAlphaFromSprite(const CSprite* other)
{
    // Both sprites must be pixel sprites. Frame i takes alpha from the other's frame i mod its
    // count, so 5 frames against 2 use 0, 1, 0, 1, 0.
    if (other == nullptr || other->m_bitmapCount == 0 || m_tpe != nullptr || other->m_tpe != nullptr) return;
    for (int i = 0; i < m_bitmapCount; ++i) m_bitmaps[i]->SetAlphaFromBitmap(other->m_bitmaps[i % other->m_bitmapCount]);
    CreateTextures();
}

// ---- Textures, box and radius --------------------------------------------------------

void CSprite::CreateTextures()
{
    // Old textures are freed first; game-file sprites draw from page entries and get none.
    FreeTextures();
    if (m_tpe != nullptr) return;
    if (m_textureCount != m_bitmapCount) {
        m_textures = static_cast<int32_t*>(MEM_REALLOC(m_textures, sizeof(int32_t) * size_t(m_bitmapCount)));
        m_textureCount = m_bitmapCount;
    }
    for (int i = 0; i < m_bitmapCount; ++i) {
        m_textures[i] = GR_Texture_Create_From_Bitmap(m_bitmaps[i]);
        if (m_preload) GR_Texture_Preload(m_textures[i]);
    }
}

void CSprite::ComputeRadius()
{
    // 64-bit values keep the squares from overflowing. The radius is the distance from the origin
    // to the farthest corner, rounded up. For a 32x32 frame with origin (16,16), each corner gives
    // sqrt(512) = 22.6, so the radius is 23; with origin (0,0) the far corner gives sqrt(2048) =
    // 45.3, so 46.
    const int64_t w = m_width, h = m_height, ox = m_xorig, oy = m_yorig;
    const int64_t corners[4][2] = {{ox, oy}, {w - ox, oy}, {ox, h - oy}, {w - ox, h - oy}};
    double largest = 0;
    for (const auto& c : corners) {
        const float sum = float(c[0] * c[0]) + float(c[1] * c[1]);
        largest = std::fmax(largest, std::ceil(std::sqrt(double(sum))));
    }
    // Origins far outside the image (a damaged or hostile file) give radii
    // past the int range: the largest int still culls nothing wrongly.
    m_radius = int32_t(std::fmin(largest, double(INT32_MAX)));
}

void CSprite::ComputeBoundingBox()
{
    // The radius is refreshed in every mode, manual included.
    ComputeRadius();
    if (m_bboxMode == kBBoxManual) return;
    // For example, a 32x16 frame gives the box 0, 0, 31, 15.
    if (m_bboxMode == kBBoxFullImage || !m_transparent) {
        m_bboxLeft = m_bboxTop = 0;
        m_bboxRight = m_width - 1;
        m_bboxBottom = m_height - 1;
        return;
    }
    // A game-file sprite holds no pixels: its loaded box is the only one.
    if (m_tpe != nullptr) return;
    if (m_frameCount == 0) {
        m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
        return;
    }
    // The box starts inverted, so the min and max calls below move it only toward opaque pixels.
    // If no frame has an opaque pixel, it stays at this inverted start.
    m_bboxLeft = m_width - 1, m_bboxTop = m_height - 1, m_bboxRight = 0, m_bboxBottom = 0;
    for (int i = 0; i < m_bitmapCount; ++i) {
        CBitmap32Bounds* opaque = m_bitmaps[i]->OpaqueBounds();
        if (opaque == nullptr) continue;
        // An empty opaque area is skipped but is still freed.
        if (opaque->left <= opaque->right && opaque->top <= opaque->bottom) {
            m_bboxLeft = std::min(m_bboxLeft, opaque->left);
            m_bboxTop = std::min(m_bboxTop, opaque->top);
            m_bboxRight = std::max(m_bboxRight, opaque->right);
            m_bboxBottom = std::max(m_bboxBottom, opaque->bottom);
        }
        MemoryManager::Free(opaque);
    }
}

void CSprite::SetBoundingBox(int left, int top, int right, int bottom)
{
    // Only a manual box takes values from outside; in the other modes the box is computed.
    if (m_bboxMode != kBBoxManual) return;
    m_bboxLeft = left, m_bboxTop = top, m_bboxRight = right, m_bboxBottom = bottom;
    ClampBoundingBox();
}

// The box stays on the frame.  Nothing outside the frame can collide
// precisely, and a box reaching far beyond it (a script's or a game file's
// values) would make every precise test scan those pixels one by one.
void CSprite::ClampBoundingBox()
{
    // For example, width 32 with left -5 and right 100 clamps to 0 and 31; a zero size clamps
    // everything to 0.
    const int32_t right = std::max(m_width - 1, 0), bottom = std::max(m_height - 1, 0);
    m_bboxLeft = std::clamp(m_bboxLeft, 0, right), m_bboxRight = std::clamp(m_bboxRight, 0, right);
    m_bboxTop = std::clamp(m_bboxTop, 0, bottom), m_bboxBottom = std::clamp(m_bboxBottom, 0, bottom);
}

void CSprite::SetBBoxMode(int mode)
{
    // Modes outside the automatic-to-manual range and the current mode are ignored; a change
    // recomputes the box and the radius.
    if (mode < kBBoxAutomatic || mode > kBBoxManual || mode == m_bboxMode) return;
    m_bboxMode = mode;
    ComputeBoundingBox();
}

// A game-file sprite has no pixels to rebuild masks from; it keeps the
// loaded ones, which the collision code consults only while precise is set.
void CSprite::SetPrecise(bool precise)
{
    if (uint8_t(precise) == m_precise) return;
    m_precise = precise;
    if (m_tpe == nullptr) ComputeMasks();
}

// ---- Queries ----------------------------------------------------------------------------

TexturePageEntry* CSprite::GetEntry(int frame) const
{
    // The frame wraps like a draw index, so frame -1 gives the last entry.
    const int f = FrameOf(frame);
    return f >= 0 && m_tpe != nullptr ? m_tpe[f] : nullptr;
}

int CSprite::GetTextureId(int frame) const
{
    const int f = FrameOf(frame);
    // The texture array can be shorter than the frame count, and a frame beyond it gives -1.
    return f >= 0 && f < m_textureCount ? m_textures[f] : -1;
}

const CBitmap32* CSprite::GetBitmap(int frame) const
{
    // Unlike GetEntry and GetTextureId, the frame is not wrapped and must be in range.
    return frame >= 0 && frame < m_bitmapCount ? m_bitmaps[frame] : nullptr;
}

SpriteRect CSprite::GetFrameBounds(int frame) const
{
    // A game-file frame reports its page entry's offset and offset plus size; for example, xOffset
    // 2 and width 10 give left 2 and right 12. A pixel frame reports its opaque bounds.
    if (frame < 0 || frame >= m_frameCount) return {0, 0, 0, 0};
    if (m_tpe != nullptr) {
        const TexturePageEntry* e = m_tpe[frame];
        return {e->xOffset, e->yOffset, e->xOffset + e->width, e->yOffset + e->height};
    }
    if (frame >= m_bitmapCount) return {0, 0, 0, 0};
    CBitmap32Bounds* opaque = m_bitmaps[frame]->OpaqueBounds();
    if (opaque == nullptr) return {0, 0, 0, 0};
    const SpriteRect rect{opaque->left, opaque->top, opaque->right, opaque->bottom};
    MemoryManager::Free(opaque);
    return rect;
}

CBitmap32* CSprite::SaveToFile(int frame) const
{
    // The caller owns the returned copy.
    if (frame < 0 || frame >= m_bitmapCount || !m_bitmaps[frame]->IsValid()) return nullptr;
    auto* copy = new CBitmap32(*m_bitmaps[frame]);
    const CBitmap32Data data = copy->GetData();
    // 0xAARRGGBB words become bytes R, G, B, A: red and blue change places.
    for (uint32_t i = 0; i < data.size / 4; ++i) data.pixels[i] = GR_Color_Swap(data.pixels[i]);
    return copy;
}

// ---- Drawing ----------------------------------------------------------------------------

// True when the frame, reaching rx and ry from (x, y), lies wholly outside
// the view being drawn.
bool CSprite::Culled(float x, float y, float rx, float ry) const
{
    // The frame is kept when the rectangle x±rx, y±ry overlaps the view. For example, with
    // view.left 0, x -40 and rx 32, x+rx = -8 lies left of the view, so the frame is culled.
    const GR_Rect view = GR_Get_View_Cull_Rect();
    return !(x + rx >= view.left && x - rx <= view.right && y + ry >= view.top && y - ry <= view.bottom);
}

void CSprite::DrawSimple(int index, float x, float y) const
{
    const int f = FrameOf(index);
    if (f < 0) return;
    // Culling applies only while GR_Surface_Get_Target is negative and no projection is set.
    const bool cull = GR_Surface_Get_Target() < 0 && !GR_Get_Projection_Set();
    if (cull && Culled(x, y, float(m_radius), float(m_radius))) return;
    // The origin is subtracted so that the sprite's origin lands on (x, y).
    if (m_tpe != nullptr)
        GR_TPE_Draw(m_tpe[f], x - m_xorig, y - m_yorig);
    else
        GR_Texture_Draw(GetTextureId(f), x - m_xorig, y - m_yorig);
}

void CSprite::Draw(int index, float x, float y, float xscale, float yscale, float angle, int colour, float alpha) const
{
    const int f = FrameOf(index);
    if (f < 0) return;
    // The radius grows with the larger absolute scale, so rotation cannot carry the frame past it;
    // for example, radius 23 with xscale -2 and yscale 1 reaches 46.
    const float r = m_radius * std::fmax(std::fabs(xscale), std::fabs(yscale));
    // Unlike DrawSimple, culling here depends on 3D mode rather than on the surface target.
    const bool cull = !GR_Get_3D_Mode() && !GR_Get_Projection_Set();
    if (cull && Culled(x, y, r, r)) return;
    const float radians = Sprite_DegreesToRadians(angle);
    if (m_tpe != nullptr)
        GR_TPE_Draw_Ext(m_tpe[f], float(m_xorig), float(m_yorig), x, y, xscale, yscale, radians, colour, alpha);
    else
        GR_Texture_Draw_Ext(GetTextureId(f), float(m_xorig), float(m_yorig), x, y, xscale, yscale, radians, colour,
                            alpha);
}

void CSprite::DrawStretched(int index, float x, float y, float width, float height, int colour, float alpha) const
{
    const int f = FrameOf(index);
    // The zero-size checks keep the divisions below from dividing by zero.
    if (f < 0 || width <= 0 || height <= 0 || m_width == 0 || m_height == 0) return;
    // For example, a 32-wide sprite stretched to 64 gives xscale 2. The origin passed is (0,0), so
    // (x, y) is the top-left corner, and no culling is done.
    const float xscale = width / m_width, yscale = height / m_height;
    if (m_tpe != nullptr)
        GR_TPE_Draw_Ext(m_tpe[f], 0, 0, x, y, xscale, yscale, 0, colour, alpha);
    else
        GR_Texture_Draw_Ext(GetTextureId(f), 0, 0, x, y, xscale, yscale, 0, colour, alpha);
}

void CSprite::DrawPart(int index, float left, float top, float width, float height, float x, float y, float xscale,
                       float yscale, int colour, float alpha) const
{
    const int f = FrameOf(index);
    if (f < 0) return;
    // No culling or rotation; the part rectangle is passed through as given.
    if (m_tpe != nullptr)
        GR_TPE_Draw_Part(m_tpe[f], left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
    else
        GR_Texture_Draw_Part(GetTextureId(f), left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

void CSprite::DrawGeneral(int index, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, int colour1, int colour2, int colour3, int colour4,
                          float alpha) const
{
    const int f = FrameOf(index);
    if (f < 0) return;
    const bool cull = GR_Surface_Get_Target() < 0 && !GR_Get_Projection_Set();
    // Each axis has its own reach, radius times the absolute scale on that axis.
    if (cull && Culled(x, y, m_radius * std::fabs(xscale), m_radius * std::fabs(yscale))) return;
    const float radians = Sprite_DegreesToRadians(angle);
    if (m_tpe != nullptr)
        GR_TPE_Draw_General(m_tpe[f], left, top, width, height, x, y, xscale, yscale, radians, colour1, colour2,
                            colour3, colour4, alpha);
    else
        GR_Texture_Draw_General(GetTextureId(f), left, top, width, height, x, y, xscale, yscale, radians, colour1,
                                colour2, colour3, colour4, alpha);
}

void CSprite::DrawTiled(int index, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                        float regionLeft, float regionTop, float regionWidth, float regionHeight, int colour,
                        float alpha) const
{
    const int f = FrameOf(index);
    if (f < 0) return;
    // The origin is passed along with the tiling flags and region to both drawing paths.
    if (m_tpe != nullptr)
        GR_TPE_Draw_Tiled(m_tpe[f], float(m_xorig), float(m_yorig), x, y, xscale, yscale, htiled, vtiled, regionLeft,
                          regionTop, regionWidth, regionHeight, colour, alpha);
    else
        GR_Texture_Draw_Tiled(GetTextureId(f), float(m_xorig), float(m_yorig), x, y, xscale, yscale, htiled, vtiled,
                              regionLeft, regionTop, regionWidth, regionHeight, colour, alpha);
}

void CSprite::DrawPos(int index, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      int colour, float alpha) const
{
    const int f = FrameOf(index);
    // Only game-file sprites draw by four corner points; a pixel sprite draws nothing.
    if (f < 0 || m_tpe == nullptr) return;
    GR_TPE_Draw_Pos(m_tpe[f], x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha);
}
