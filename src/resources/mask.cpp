// Collision masks of sprites and the precise collision tests.  A mask is one
// byte per frame pixel (not packed), so that a lookup is a single index; the
// tests work only over the intersection of the boxes and stop at the first
// solid pixel, with the trigonometry and reciprocal scales computed once.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "graphics/bitmap32.h"
#include "resources/sprite.h"

namespace {

// Below this angle (degrees) the shape tests treat an instance as unrotated.
constexpr float kUnrotatedAngle = 0.0001f;
constexpr double kPiSingle = 3.1415927410125732;
constexpr int kBitsPerByte = 8;
// Sides of a sprite whose masks are unpacked; width x height bytes a mask
// stay far inside 32 bits.
constexpr int32_t kMaxMaskSide = 16384;
// The mask stream form: version, width, height, four words nobody reads,
// then one boolean (four bytes) a pixel, row by row.
constexpr int32_t kMaskStreamVersion = 800;
constexpr int kMaskStreamIgnoredWords = 4;
constexpr int64_t kMaskStreamPixelBytes = 4;

// A local coordinate as an int; anything not a number or beyond the int range
// is far outside every frame.
int ToInt(double v) { return v >= -2147483648.0 && v <= 2147483647.0 ? int(v) : -1; }

enum class LocalForm { kPlain, kScaled, kRotated };

// Maps room pixels to the frame pixels of one placed sprite.
struct LocalMapper {
    LocalForm form;
    double x, y, ox, oy;
    float sx, sy;    // the scales (shape tests divide by them)
    float rsx, rsy;  // their single-precision reciprocals (the sprite test multiplies)
    float s, c;
    bool truncate;   // the sprite test truncates toward zero, the shape tests floor

    double Round(double v) const { return truncate ? std::trunc(v) : std::floor(v); }
    double ScaleX(double v) const { return truncate ? v * rsx : v / sx; }
    double ScaleY(double v) const { return truncate ? v * rsy : v / sy; }

    void Map(double px, double py, int* lx, int* ly) const
    {
        const double dx = px - x, dy = py - y;
        switch (form) {
        case LocalForm::kPlain:
            *lx = ToInt(Round(dx + ox));
            *ly = ToInt(Round(dy + oy));
            return;
        case LocalForm::kScaled:
            *lx = ToInt(Round(ScaleX(dx) + ox));
            *ly = ToInt(Round(ScaleY(dy) + oy));
            return;
        case LocalForm::kRotated:
            *lx = ToInt(Round(ScaleX(dy * s + dx * c) + ox));
            *ly = ToInt(Round(ScaleY(dy * c - dx * s) + oy));
            return;
        }
    }
};

LocalMapper MakeMapper(const CSprite* sprite, const SpritePlacement& at, LocalForm form, bool truncate)
{
    const float a = float(-at.angle * kPiSingle / 180.0);
    return {form,
            double(at.x),
            double(at.y),
            double(sprite->GetXOrigin()),
            double(sprite->GetYOrigin()),
            at.xscale,
            at.yscale,
            1.0f / at.xscale,
            1.0f / at.yscale,
            float(std::sin(a)),
            float(std::cos(a)),
            truncate};
}

SpriteRect Intersect(const SpriteRect& a, const SpriteRect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

}  // namespace

// ---- Masks ------------------------------------------------------------------------

// A sprite that is not precise collides by its frame: masks kept from the
// game file while precise is off are not consulted.
const SpriteMask* CSprite::GetMask(int frame) const
{
    if (!m_masksPresent || m_maskCount <= 0 || !m_precise) return nullptr;
    return &m_masks[WrapIndex(frame, m_maskCount)];
}

void CSprite::FreeMasks()
{
    for (int i = 0; i < m_maskCount; ++i) MEM_FREE(m_masks[i].bytes);
    MEM_FREE(m_masks);
    m_masks = nullptr;
    m_maskCount = 0;
    m_masksPresent = 0;
}

void CSprite::ComputeMasks()
{
    FreeMasks();
    if (!m_precise || !m_transparent || m_frameCount == 0 || m_tpe != nullptr || m_bitmapCount == 0) return;
    const uint32_t size = uint32_t(m_width) * uint32_t(m_height);
    m_masks = static_cast<SpriteMask*>(MEM_ALLOC(sizeof(SpriteMask) * size_t(m_bitmapCount)));
    m_maskCount = m_bitmapCount;
    for (int i = 0; i < m_bitmapCount; ++i) {
        m_masks[i].size = size;
        m_masks[i].bytes = static_cast<uint8_t*>(MEM_ALLOC(size));
        const CBitmap32Data data = m_bitmaps[i]->GetData();
        if (data.pixels == nullptr || data.size < size * 4) continue;
        for (uint32_t p = 0; p < size; ++p) m_masks[i].bytes[p] = data.pixels[p] >= 0x01000000u ? 1 : 0;
    }
    m_masksPresent = 1;
}

// Masks of a SPRT entry: `count` masks of height rows of (width + 7) / 8
// bytes, the most significant bit first.
bool CSprite::UnpackChunkMasks(const WadChunk& chunk, uint32_t at, int32_t count)
{
    if (count <= 0) return true;
    if (m_width > kMaxMaskSide || m_height > kMaxMaskSide) return Wad_Fail("a sprite with masks is too large");
    const uint64_t rowBytes = (uint64_t(m_width) + kBitsPerByte - 1) / kBitsPerByte;
    const uint64_t packed = rowBytes * uint64_t(m_height);
    if (!chunk.Contains(at, packed * uint64_t(count))) return Wad_Fail("a sprite's masks run past the SPRT chunk");
    // One mask for every frame, or one shared by all of them.
    m_separateMasks = count == m_frameCount;
    const uint32_t size = uint32_t(m_width) * uint32_t(m_height);
    m_masks = static_cast<SpriteMask*>(MEM_ALLOC(sizeof(SpriteMask) * size_t(count)));
    m_maskCount = count;
    const uint8_t* source = Wad_At(at, packed * uint64_t(count));
    for (int i = 0; i < count; ++i, source += packed) {
        m_masks[i].size = size;
        m_masks[i].bytes = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(size == 0 ? 1 : size));
        for (int y = 0; y < m_height; ++y) {
            const uint8_t* row = source + uint64_t(y) * rowBytes;
            for (int x = 0; x < m_width; ++x)
                m_masks[i].bytes[size_t(y) * m_width + x] = (row[x / kBitsPerByte] >> (7 - x % kBitsPerByte)) & 1;
        }
    }
    m_masksPresent = 1;
    return true;
}

// Masks of the sprite stream form.  A mask of another version, or of another
// size than the sprite's frames, cannot serve the collision tests (they index
// masks by the frame size), so it makes the stream damaged.
bool CSprite::ReadStreamMasks(CStream* stream, int32_t count)
{
    const uint32_t size = uint32_t(m_width) * uint32_t(m_height);
    m_masks = static_cast<SpriteMask*>(MEM_ALLOC(sizeof(SpriteMask) * size_t(count)));
    m_maskCount = count;
    for (int i = 0; i < count; ++i) {
        if (stream->ReadInteger() != kMaskStreamVersion) return false;
        const int32_t width = stream->ReadInteger();
        const int32_t height = stream->ReadInteger();
        for (int w = 0; w < kMaskStreamIgnoredWords; ++w) stream->ReadInteger();
        if (stream->Failed() || width != m_width || height != m_height ||
            int64_t(size) * kMaskStreamPixelBytes > stream->Remaining())
            return false;
        m_masks[i].size = size;
        m_masks[i].bytes = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(size == 0 ? 1 : size));
        for (uint32_t p = 0; p < size; ++p) m_masks[i].bytes[p] = stream->ReadBoolean() ? 1 : 0;
    }
    m_masksPresent = 1;
    return true;
}

bool CSprite::MaskSolidAt(const SpriteMask* mask, int lx, int ly, bool anyNonZero) const
{
    if (lx < 0 || ly < 0 || lx >= m_width || ly >= m_height) return false;
    const uint8_t value = mask->bytes[size_t(ly) * m_width + lx];
    return anyNonZero ? value != 0 : value == 1;
}

// ---- Sprite against sprite --------------------------------------------------------

bool CSprite::CollisionSprite(const SpritePlacement& self, const CSprite* other, const SpritePlacement& them) const
{
    if (other == nullptr || m_frameCount == 0 || other->m_frameCount == 0) return false;
    const SpriteRect area = Intersect(self.bbox, them.bbox);
    if (area.left > area.right) return false;
    const LocalMapper probe = MakeMapper(this, self, LocalForm::kRotated, true);
    const LocalMapper probe2 = MakeMapper(other, them, LocalForm::kRotated, true);
    LocalForm form = LocalForm::kRotated;
    if (self.angle == 0.0f && them.angle == 0.0f) {
        const bool unit = probe.rsx == 1.0f && probe.rsy == 1.0f && probe2.rsx == 1.0f && probe2.rsy == 1.0f;
        form = unit ? LocalForm::kPlain : LocalForm::kScaled;
    }
    LocalMapper mine = probe, theirs = probe2;
    mine.form = theirs.form = form;
    const SpriteMask* myMask = GetMask(self.frame);
    const SpriteMask* theirMask = other->GetMask(them.frame);
    for (int64_t px = area.left; px <= area.right; ++px) {
        for (int64_t py = area.top; py <= area.bottom; ++py) {
            int lx = 0, ly = 0;
            mine.Map(double(px), double(py), &lx, &ly);
            if (lx < 0 || ly < 0 || lx >= m_width || ly >= m_height) continue;
            if (myMask != nullptr && myMask->bytes[size_t(ly) * m_width + lx] == 0) continue;
            theirs.Map(double(px), double(py), &lx, &ly);
            if (lx < 0 || ly < 0 || lx >= other->m_width || ly >= other->m_height) continue;
            if (theirMask == nullptr || theirMask->bytes[size_t(ly) * other->m_width + lx] != 0) return true;
        }
    }
    return false;
}

// ---- Shapes -----------------------------------------------------------------------

bool CSprite::CollisionPoint(const SpritePlacement& self, int px, int py) const
{
    if (!m_masksPresent) return true;
    if (m_frameCount == 0) return false;
    const bool unrotated = std::fabs(self.angle) < kUnrotatedAngle;
    const LocalMapper map = MakeMapper(this, self, unrotated ? LocalForm::kScaled : LocalForm::kRotated, false);
    int lx = 0, ly = 0;
    map.Map(double(px), double(py), &lx, &ly);
    return MaskSolidAt(GetMask(self.frame), lx, ly, true);
}

namespace {

// The form the rectangle and ellipse tests use.
LocalForm ShapeForm(const SpritePlacement& at)
{
    const bool plain = at.xscale == 1.0f && at.yscale == 1.0f && std::fabs(at.angle) < kUnrotatedAngle;
    return plain ? LocalForm::kPlain : LocalForm::kRotated;
}

}  // namespace

bool CSprite::ShapeHasSolid(const SpritePlacement& self, const SpriteRect& rect, bool ellipse) const
{
    if (!m_masksPresent) return true;
    if (m_frameCount == 0) return false;
    const double cx = (int64_t(rect.left) + rect.right) / 2, cy = (int64_t(rect.top) + rect.bottom) / 2;
    const double rx = (int64_t(rect.right) - rect.left) / 2, ry = (int64_t(rect.bottom) - rect.top) / 2;
    const SpriteRect area = Intersect(self.bbox, rect);
    const LocalMapper map = MakeMapper(this, self, ShapeForm(self), false);
    const SpriteMask* mask = GetMask(self.frame);
    for (int64_t px = area.left; px <= area.right; ++px) {
        for (int64_t py = area.top; py <= area.bottom; ++py) {
            if (ellipse) {
                const double qx = (px - cx) / rx, qy = (py - cy) / ry;
                // Written as "not above 1": on a zero radius the centre line
                // gives 0 / 0, which is not a number, and must still count.
                if (qx * qx + qy * qy > 1.0) continue;
            }
            int lx = 0, ly = 0;
            map.Map(double(px), double(py), &lx, &ly);
            if (MaskSolidAt(mask, lx, ly, false)) return true;
        }
    }
    return false;
}

bool CSprite::CollisionRectangle(const SpritePlacement& self, const SpriteRect& rect) const
{
    return ShapeHasSolid(self, rect, false);
}

bool CSprite::CollisionEllipse(const SpritePlacement& self, const SpriteRect& rect) const
{
    return ShapeHasSolid(self, rect, true);
}

bool CSprite::CollisionLine(const SpritePlacement& self, int x1, int y1, int x2, int y2) const
{
    if (x1 == x2 || y1 == y2)
        return CollisionRectangle(self, {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
    if (!m_masksPresent) return true;
    if (m_frameCount == 0) return false;
    const LocalMapper map = MakeMapper(this, self, LocalForm::kRotated, false);
    const SpriteMask* mask = GetMask(self.frame);
    int lx = 0, ly = 0;
    if (std::abs(int64_t(x2) - x1) < std::abs(int64_t(y2) - y1)) {
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        const float slope = float(double(x2) - x1) / float(double(y2) - y1);
        for (int64_t py = std::max(self.bbox.top, y1); py <= std::min(self.bbox.bottom, y2); ++py) {
            map.Map(x1 + double(py - y1) * slope, double(py), &lx, &ly);
            if (MaskSolidAt(mask, lx, ly, false)) return true;
        }
        return false;
    }
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    const float slope = float(double(y2) - y1) / float(double(x2) - x1);
    for (int64_t px = std::max(self.bbox.left, x1); px <= std::min(self.bbox.right, x2); ++px) {
        map.Map(double(px), y1 + double(px - x1) * slope, &lx, &ly);
        if (MaskSolidAt(mask, lx, ly, false)) return true;
    }
    return false;
}
