// Textured drawing: the texture-id drawers (run-time images, surfaces,
// transitions) and the texture-page-entry drawers (sprites, backgrounds and
// fonts of the game file).  Every drawer writes its vertices straight into
// the space the vertex batch hands out, so consecutive drawers on the same
// texture join one batch and nothing is allocated per draw.
//
// Placement: the projection carries the device's half pixel, so a drawer
// without a shift of its own puts an image drawn at a whole (x, y) texel for
// pixel with its top-left texel at (x, y), every texel sampled at its centre.
// The ext, general and tiled drawers by texture id subtract half a pixel of
// their own as well: their edges fall on pixel centres, the top-left fill
// rule takes the row and column above and to the left, and every sample lies
// on a texel edge (the device layer settles those ties), so their images
// land one pixel up and left.
#include "graphics/tpage_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/gr_core.h"
#include "graphics/graphics_device.h"
#include "graphics/primitives.h"

namespace {

constexpr int kQuadVertices = 6;
constexpr int kFanVertices = 4;
constexpr int kVertexSize = int(sizeof(FullVertex));
// A record of width or height 0 is drawn by the ext drawer as 8 x 8.
constexpr int kEmptyRecordSide = 8;

struct Point {
    float x, y;
};

// A turn about an anchor; c and s are single precision, as the drawers use
// them even when no turn is done (the part drawers' clipping).
struct Turn {
    float c, s;
    bool rotate;
};

Turn MakeTurn(float angle, float threshold)
{
    return {float(std::cos(angle)), float(std::sin(angle)), std::fabs(angle) >= threshold};
}

// A corner at offset (px, py) from the anchor (x, y); a positive angle turns
// the image counter-clockwise on the screen.
Point Place(float x, float y, float px, float py, const Turn& turn)
{
    if (!turn.rotate) return {x + px, y + py};
    return {x + turn.c * px + turn.s * py, y - turn.s * px + turn.c * py};
}

void Put(FullVertex* v, Point p, uint32_t colour, float u, float vv)
{
    *v = {p.x, p.y, GR_Get_Depth(), colour, u, vv};
}

uint32_t WhiteWithCurrentAlpha() { return 0x00FFFFFFu | (GR_GetColorWord() & 0xFF000000u); }

uint32_t ColourWord(int colour, float alpha) { return GR_Color_To_ARGB(colour, GR_Alpha_To_Byte(alpha)); }

// The general page drawer and the tiler round the alpha byte where the
// others truncate it (0.5 gives 128, not 127); NaN gives 0.
int RoundedAlphaByte(float alpha)
{
    const float scaled = alpha * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255 : int(std::lround(scaled));
}

TEXTURE_RECORD* RecordOf(int id) { return GR_Texture_Exists(id) ? GR_Texture_Record(id) : nullptr; }

// The texture area of a quad: u and v at its left, top, right and bottom.
struct UV {
    float left, top, right, bottom;
};

// The corners TL, TR, BR, BL of one quad (drawn as TL TR BR, BR BL TL).
void WriteQuad(DeviceTexture* texture, const Point corners[4], const UV& uv, uint32_t colour)
{
    auto* v = static_cast<FullVertex*>(Graphics::AllocQuads(texture, kVertexSize, 1));
    if (v == nullptr) return;
    const float z = GR_Get_Depth();
    v[0] = {corners[0].x, corners[0].y, z, colour, uv.left, uv.top};
    v[1] = {corners[1].x, corners[1].y, z, colour, uv.right, uv.top};
    v[2] = {corners[2].x, corners[2].y, z, colour, uv.right, uv.bottom};
    v[3] = {corners[3].x, corners[3].y, z, colour, uv.left, uv.bottom};
}

// A fan TL, TR, BR, BL with one colour per corner.
void WriteFan(DeviceTexture* texture, const Point corners[4], const UV& uv, const uint32_t colours[4])
{
    auto* v = static_cast<FullVertex*>(Graphics::AllocVerts(kPrimitiveTriangleFan, texture, kVertexSize, kFanVertices));
    if (v == nullptr) return;
    Put(&v[0], corners[0], colours[0], uv.left, uv.top);
    Put(&v[1], corners[1], colours[1], uv.right, uv.top);
    Put(&v[2], corners[2], colours[2], uv.right, uv.bottom);
    Put(&v[3], corners[3], colours[3], uv.left, uv.bottom);
}

void WriteFanOneColour(DeviceTexture* texture, const Point corners[4], const UV& uv, uint32_t colour)
{
    const uint32_t colours[4] = {colour, colour, colour, colour};
    WriteFan(texture, corners, uv, colours);
}

// The four corners TL, TR, BR, BL of the offsets (left, top)..(right, bottom)
// about (x, y).
void Corners(float x, float y, float left, float top, float right, float bottom, const Turn& turn, Point out[4])
{
    out[0] = Place(x, y, left, top, turn);
    out[1] = Place(x, y, right, top, turn);
    out[2] = Place(x, y, right, bottom, turn);
    out[3] = Place(x, y, left, bottom, turn);
}

// Drawn sizes of 0 are drawn as 1 and stay 1 in the entry.
void FixDrawnSize(TexturePageEntry* entry)
{
    if (entry->drawnWidth == 0) entry->drawnWidth = 1;
    if (entry->drawnHeight == 0) entry->drawnHeight = 1;
}

// The whole stored image of an entry on its page.
UV PageArea(const TexturePageEntry* entry, const TEXTURE_RECORD* record)
{
    return {entry->x * record->texelWidth, entry->y * record->texelHeight,
            (entry->x + entry->width) * record->texelWidth, (entry->y + entry->height) * record->texelHeight};
}

// The part of the full frame asked for, cut to the stored image: where to
// draw, how much, and where the source starts inside the stored image.
struct ClippedPart {
    float x, y, width, height;
    float sourceX, sourceY;
};

ClippedPart ClipPart(const TexturePageEntry* entry, float left, float top, float width, float height, float x,
                     float y, float xscale, float yscale, const Turn& turn)
{
    ClippedPart part{x, y, width, height, left - entry->xOffset, top - entry->yOffset};
    if (entry->xOffset > left) {
        const float d = entry->xOffset - left;
        part.x += std::trunc(d * turn.c * xscale);
        part.y -= std::trunc(d * turn.s * yscale);
        part.width -= d;
        part.sourceX = 0;
    }
    if (entry->yOffset > top) {
        const float d = entry->yOffset - top;
        part.x += std::trunc(d * turn.s * xscale);
        part.y += std::trunc(d * turn.c * yscale);
        part.height -= d;
        part.sourceY = 0;
    }
    part.width = std::fmin(part.width, float(entry->drawnWidth));
    part.height = std::fmin(part.height, float(entry->drawnHeight));
    return part;
}

// The first tile position at or before the region's start: `start` reduced
// by the tile size so that the tile covering `regionStart` comes first.  The
// skip is computed, not walked, so a far-away region costs nothing.
double FirstTile(double start, double tile, double regionStart)
{
    double r = std::fmod(start, tile);
    if (r > 0) r -= tile;
    const double steps = std::ceil((regionStart - r - tile) / tile);
    if (steps > 0) r += steps * tile;
    while (regionStart > r + tile) r += tile;
    return r;
}

// The most tiles one axis of a tiling draws.  A region far larger than the
// viewport it lands in (a view 2^31 pixels wide) would otherwise ask for
// hundreds of millions of quads a frame; past two tiles a viewport pixel the
// tiles are too small to show apart, so the count stops there.  The floor
// keeps tilings into small targets (a 1-pixel surface) whole.
constexpr int64_t kMinTilesPerAxis = 64;

int64_t TileLimit(bool horizontal)
{
    int x = 0, y = 0, width = 0, height = 0;
    GR_GetViewport(&x, &y, &width, &height);
    const int64_t pixels = horizontal ? width : height;
    return std::max<int64_t>(kMinTilesPerAxis, 2 * pixels + 2);
}

}  // namespace

TEXTURE_RECORD* GR_TPE_Record(const TexturePageEntry* entry)
{
    return entry != nullptr ? RecordOf(entry->texture) : nullptr;
}

// ---- Whole images ---------------------------------------------------------------

void GR_Texture_Draw(int id, float x, float y)
{
    TEXTURE_RECORD* record = RecordOf(id);
    if (record == nullptr) return;
    const Point corners[4] = {{x, y}, {x + record->width, y}, {x + record->width, y + record->height},
                              {x, y + record->height}};
    const UV uv{0, 0, record->width * record->texelWidth, record->height * record->texelHeight};
    WriteQuad(record->texture, corners, uv, WhiteWithCurrentAlpha());
}

void GR_TPE_Draw(TexturePageEntry* entry, float x, float y)
{
    TEXTURE_RECORD* record = GR_TPE_Record(entry);
    if (record == nullptr) return;
    FixDrawnSize(entry);
    const float left = x + entry->xOffset, top = y + entry->yOffset;
    const float right = left + entry->drawnWidth, bottom = top + entry->drawnHeight;
    const Point corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    WriteQuad(record->texture, corners, PageArea(entry, record), WhiteWithCurrentAlpha());
}

void GR_Texture_Draw_Ext(int id, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                         int colour, float alpha)
{
    TEXTURE_RECORD* record = RecordOf(id);
    if (record == nullptr) return;
    if (record->width == 0 || record->height == 0) {
        record->width = record->height = kEmptyRecordSide;
        record->texelWidth = record->texelHeight = 1.0f / kEmptyRecordSide;
    }
    const float left = -xscale * xorig - 0.5f, top = -yscale * yorig - 0.5f;
    Point corners[4];
    Corners(x, y, left, top, left + xscale * record->width, top + yscale * record->height,
            MakeTurn(angle, kRotationThresholdExt), corners);
    const UV uv{0, 0, record->width * record->texelWidth, record->height * record->texelHeight};
    WriteFanOneColour(record->texture, corners, uv, ColourWord(colour, alpha));
}

void GR_TPE_Draw_Ext(TexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale, float yscale,
                     float angle, int colour, float alpha)
{
    TEXTURE_RECORD* record = GR_TPE_Record(entry);
    if (record == nullptr) return;
    FixDrawnSize(entry);
    const float left = -(xorig - entry->xOffset) * xscale, top = -(yorig - entry->yOffset) * yscale;
    Point corners[4];
    Corners(x, y, left, top, left + xscale * entry->drawnWidth, top + yscale * entry->drawnHeight,
            MakeTurn(angle, kRotationThresholdExt), corners);
    WriteQuad(record->texture, corners, PageArea(entry, record), ColourWord(colour, alpha));
}

void GR_TPE_Draw_Pos(TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                     float y4, int colour, float alpha)
{
    TEXTURE_RECORD* record = GR_TPE_Record(entry);
    if (record == nullptr) return;
    const Point corners[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    WriteQuad(record->texture, corners, PageArea(entry, record), ColourWord(colour, alpha));
}

// ---- Parts ----------------------------------------------------------------------

void GR_Texture_Draw_Part(int id, float left, float top, float width, float height, float x, float y, float xscale,
                          float yscale, float angle, int colour, float alpha)
{
    TEXTURE_RECORD* record = RecordOf(id);
    if (record == nullptr) return;
    Point corners[4];
    Corners(x, y, 0, 0, width * xscale, height * yscale, MakeTurn(angle, kRotationThresholdExt), corners);
    const UV uv{left * record->texelWidth, top * record->texelHeight, (left + width) * record->texelWidth,
                (top + height) * record->texelHeight};
    WriteFanOneColour(record->texture, corners, uv, ColourWord(colour, alpha));
}

void GR_TPE_Draw_Part(TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                      float xscale, float yscale, float angle, int colour, float alpha)
{
    TEXTURE_RECORD* record = GR_TPE_Record(entry);
    if (record == nullptr) return;
    FixDrawnSize(entry);
    const Turn turn = MakeTurn(angle, kRotationThresholdExt);
    const ClippedPart part = ClipPart(entry, left, top, width, height, x, y, xscale, yscale, turn);
    const float w = part.width * xscale, h = part.height * yscale;
    const Point tl = Place(part.x, part.y, 0, 0, turn), tr = Place(part.x, part.y, w, 0, turn);
    const Point bl = Place(part.x, part.y, 0, h, turn), br = Place(part.x, part.y, w, h, turn);
    // Stored images may be scaled on the page: page pixels per frame pixel.
    const float rx = float(entry->width) / entry->drawnWidth, ry = float(entry->height) / entry->drawnHeight;
    const float u0 = (entry->x + rx * part.sourceX) * record->texelWidth;
    const float v0 = (entry->y + ry * part.sourceY) * record->texelHeight;
    const float u1 = (entry->x + rx * part.sourceX + rx * part.width) * record->texelWidth;
    const float v1 = (entry->y + ry * part.sourceY + ry * part.height) * record->texelHeight;
    auto* v = static_cast<FullVertex*>(
        Graphics::AllocVerts(kPrimitiveTriangleList, record->texture, kVertexSize, kQuadVertices));
    if (v == nullptr) return;
    const uint32_t word = ColourWord(colour, alpha);
    // The order here is TL, TR, BL, TR, BR, BL.
    Put(&v[0], tl, word, u0, v0);
    Put(&v[1], tr, word, u1, v0);
    Put(&v[2], bl, word, u0, v1);
    Put(&v[3], tr, word, u1, v0);
    Put(&v[4], br, word, u1, v1);
    Put(&v[5], bl, word, u0, v1);
}

void GR_Texture_Draw_General(int id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float angle, int colour1, int colour2, int colour3,
                             int colour4, float alpha)
{
    TEXTURE_RECORD* record = RecordOf(id);
    if (record == nullptr) return;
    Point corners[4];
    Corners(x, y, -0.5f, -0.5f, width * xscale - 0.5f, height * yscale - 0.5f,
            MakeTurn(angle, kRotationThresholdGeneral), corners);
    const UV uv{left * record->texelWidth, top * record->texelHeight, (left + width) * record->texelWidth,
                (top + height) * record->texelHeight};
    const int a = GR_Alpha_To_Byte(alpha);
    const uint32_t colours[4] = {GR_Color_To_ARGB(colour1, a), GR_Color_To_ARGB(colour2, a),
                                 GR_Color_To_ARGB(colour3, a), GR_Color_To_ARGB(colour4, a)};
    WriteFan(record->texture, corners, uv, colours);
}

void GR_TPE_Draw_General(TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, int colour1, int colour2, int colour3, int colour4,
                         float alpha)
{
    TEXTURE_RECORD* record = GR_TPE_Record(entry);
    if (record == nullptr) return;
    FixDrawnSize(entry);
    const Turn turn = MakeTurn(angle, kRotationThresholdGeneral);
    const ClippedPart part = ClipPart(entry, left, top, width, height, x, y, xscale, yscale, turn);
    Point corners[4];
    Corners(part.x, part.y, 0, 0, part.width * xscale, part.height * yscale, turn, corners);
    const float u0 = (entry->x + part.sourceX) * record->texelWidth;
    const float v0 = (entry->y + part.sourceY) * record->texelHeight;
    const int a = RoundedAlphaByte(alpha);
    GR_Texture_Draw_Quad(record->texture, corners[0].x, corners[0].y, corners[1].x, corners[1].y, corners[2].x,
                         corners[2].y, corners[3].x, corners[3].y, u0, v0, u0 + part.width * record->texelWidth,
                         v0 + part.height * record->texelHeight, GR_Color_To_ARGB(colour1, a),
                         GR_Color_To_ARGB(colour2, a), GR_Color_To_ARGB(colour3, a), GR_Color_To_ARGB(colour4, a));
}

void GR_Texture_Draw_Quad(DeviceTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                          float y4, float uLeft, float vTop, float uRight, float vBottom, uint32_t colour1,
                          uint32_t colour2, uint32_t colour3, uint32_t colour4)
{
    if (texture == nullptr) return;
    auto* v = static_cast<FullVertex*>(Graphics::AllocQuads(texture, kVertexSize, 1));
    if (v == nullptr) return;
    Put(&v[0], {x1, y1}, colour1, uLeft, vTop);
    Put(&v[1], {x2, y2}, colour2, uRight, vTop);
    Put(&v[2], {x3, y3}, colour3, uRight, vBottom);
    Put(&v[3], {x4, y4}, colour4, uLeft, vBottom);
}

// ---- Tiles ----------------------------------------------------------------------

void GR_Texture_Draw_Tiled(int id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                           bool htiled, bool vtiled, float regionLeft, float regionTop, float regionWidth,
                           float regionHeight, int colour, float alpha)
{
    TEXTURE_RECORD* record = RecordOf(id);
    if (record == nullptr) return;
    const double tw = std::trunc(record->width * double(xscale)), th = std::trunc(record->height * double(yscale));
    if (tw < 1 || th < 1) return;
    const float ox = -xscale * xorig - 0.5f, oy = -yscale * yorig - 0.5f;
    const float w = record->width * xscale, h = record->height * yscale;
    const UV uv{0, 0, record->width * record->texelWidth, record->height * record->texelHeight};
    const uint32_t word = GR_Color_To_ARGB(colour, RoundedAlphaByte(alpha));
    double sx = std::rint(x);
    if (htiled) sx = FirstTile(sx, tw, regionLeft);
    const int64_t columns = TileLimit(true), rows = TileLimit(false);
    for (int64_t column = 0; regionLeft + regionWidth > sx && column < columns; sx += tw, ++column) {
        double sy = std::rint(y);
        if (vtiled) sy = FirstTile(sy, th, regionTop);
        for (int64_t row = 0; regionTop + regionHeight > sy && row < rows; sy += th, ++row) {
            Point corners[4];
            Corners(float(sx), float(sy), ox, oy, ox + w, oy + h, Turn{1, 0, false}, corners);
            WriteFanOneColour(record->texture, corners, uv, word);
            if (!vtiled) break;
        }
        if (!htiled) break;
    }
}

namespace {

// The first column (or row) of the entry tiler: with tiling, the tile
// position covering the region's start, moved back inside the region when
// the anchor lies beyond it, then one full frame further back.
double FirstEntryTile(double anchor, double tile, double fullSize, double regionStart, double regionSize, bool tiled)
{
    if (!tiled) return anchor;
    double r = FirstTile(anchor, tile, regionStart);
    if (r >= regionStart + regionSize) {
        const double steps = std::floor((r - (regionStart + regionSize)) / tile) + 1;
        r -= steps * tile;
    }
    return r - fullSize;
}

}  // namespace

void GR_TPE_Draw_Tiled(TexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale,
                       float yscale, bool htiled, bool vtiled, float regionLeft, float regionTop, float regionWidth,
                       float regionHeight, int colour, float alpha)
{
    TEXTURE_RECORD* record = GR_TPE_Record(entry);
    if (record == nullptr) return;
    FixDrawnSize(entry);
    const double tw = std::trunc(double(xscale) * entry->fullWidth), th = std::trunc(double(yscale) * entry->fullHeight);
    if (tw <= 0 || th <= 0) return;
    const double anchorX = std::trunc(x) + std::trunc(-(xorig - entry->xOffset) * double(xscale));
    const double anchorY = std::trunc(y) + std::trunc(-(yorig - entry->yOffset) * double(yscale));
    const double firstX = FirstEntryTile(anchorX, tw, entry->fullWidth, regionLeft, regionWidth, htiled);
    const double firstY = FirstEntryTile(anchorY, th, entry->fullHeight, regionTop, regionHeight, vtiled);
    const float w = entry->drawnWidth * xscale, h = entry->drawnHeight * yscale;
    const float u0 = entry->x * record->texelWidth, v0 = entry->y * record->texelHeight;
    const UV uv{u0, v0, u0 + (entry->width - 0.5f) * record->texelWidth,
                (entry->y + entry->height) * record->texelHeight};
    const uint32_t word = ColourWord(colour, alpha);
    const int64_t columns = TileLimit(true), rows = TileLimit(false);
    int64_t column = 0;
    for (double col = firstX; col < regionLeft + regionWidth && column < columns; col += tw, ++column) {
        int64_t rowCount = 0;
        for (double row = firstY; row < regionTop + regionHeight && rowCount < rows; row += th, ++rowCount) {
            const float l = float(col), t = float(row);
            auto* v = static_cast<FullVertex*>(Graphics::AllocQuads(record->texture, kVertexSize, 1));
            if (v == nullptr) return;
            // Corners BL, TL, TR, BR: triangles BL TL TR, TR BR BL.
            Put(&v[0], {l, t + h}, word, uv.left, uv.bottom);
            Put(&v[1], {l, t}, word, uv.left, uv.top);
            Put(&v[2], {l + w, t}, word, uv.right, uv.top);
            Put(&v[3], {l + w, t + h}, word, uv.right, uv.bottom);
            if (!vtiled) break;
        }
        if (!htiled) break;
    }
}
