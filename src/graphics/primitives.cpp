// Untextured 2-D shapes and the primitive buffer.
//
// The half-pixel rule: points, lines, thick lines, the arrow's shaft and the
// outline of a plain rectangle add 1 to every coordinate; a filled plain
// rectangle, a coloured rectangle and the button's face add 1 to the right
// and bottom edges only; triangles, ellipses, rounded rectangles, the
// button's bevels and the arrow's head use the coordinates as given.
#include "graphics/primitives.h"

#include <cmath>

#include "foundation/memory_manager.h"
#include "graphics/gr_core.h"
#include "graphics/graphics_device.h"

namespace {

// Pi as the single-precision value the circle tables are built with.
constexpr float kPiSingle = 3.1415927f;
// How far a whole-numbered right or bottom edge of a coloured rectangle moves
// out, so that the edge pixel is covered.
constexpr float kEdgeNudge = 0.01f;
// Handle slots are added this many at a time.
constexpr int kHandleGrowth = 64;
// Script colours for the button bevels and the black borders of health bars; each passes through
// WithCurrentAlpha or GR_Draw_Rectangle_Color before use.
constexpr int kWhite = 0xFFFFFF;
constexpr int kGrey = 0x808080;
constexpr int kBlack = 0x000000;

// Cosine and sine of each step around the circle. There are precision+1 entries, so the last entry
// repeats angle 2π and closes the loop. A precision of 0 means the tables are not built yet.
struct CircleTables {
    int precision = 0;
    float cosines[kCirclePrecisionMax + 1];
    float sines[kCirclePrecisionMax + 1];
};
CircleTables s_circle;

// Holds the one primitive that scripts build between GR_Primitive_Begin and GR_Primitive_End.
// pageWidth and pageHeight are only read while entry is set.
struct PrimitiveBuffer {
    FullVertex vertices[kPrimitiveBufferVertices];
    int count = 0;
    int kind = 0;
    int texture = -1;
    // Set when the texture came from a texture-page entry: u and v are
    // mapped into the entry's area of its page.
    TexturePageEntry* entry = nullptr;
    float pageWidth = 1.0f;
    float pageHeight = 1.0f;
};
PrimitiveBuffer s_buffer;

// Slot i holds the entry whose handle is kTextureEntryHandleBase + i. Slots are never removed one
// at a time, so a handle stays valid until GR_Texture_Entry_Handles_Free.
struct EntryHandles {
    TexturePageEntry** entries = nullptr;
    int count = 0;
    int capacity = 0;
};
EntryHandles s_handles;

uint32_t CurrentWord() { return GR_GetColorWord(); }
// The alpha byte is the top byte of the colour word. The coloured shapes keep the current alpha
// and take only the RGB from their colour arguments.
int CurrentAlphaByte() { return int(GR_GetColorWord() >> 24); }
uint32_t WithCurrentAlpha(int colour) { return GR_Color_To_ARGB(colour, CurrentAlphaByte()); }
float Depth() { return GR_Get_Depth(); }

// Reserves count untextured vertices of the given kind in the batch. The callers here return
// without drawing when it gives null.
SmallVertex* SmallVerts(int kind, int count)
{
    return static_cast<SmallVertex*>(Graphics::AllocVerts(kind, nullptr, sizeof(SmallVertex), count));
}

FullVertex* FullVerts(int kind, int count)
{
    return static_cast<FullVertex*>(Graphics::AllocVerts(kind, nullptr, sizeof(FullVertex), count));
}

// z always comes from the current drawing depth. Full leaves u and v at zero because these shapes
// carry no texture.
SmallVertex Small(float x, float y, uint32_t colour) { return SmallVertex{x, y, Depth(), colour}; }
FullVertex Full(float x, float y, uint32_t colour) { return FullVertex{x, y, Depth(), colour, 0.0f, 0.0f}; }

void Order(float* low, float* high)
{
    if (*low > *high) {
        const float t = *low;
        *low = *high;
        *high = t;
    }
}

// Moves only whole-numbered edges. For example, 10.0 becomes 10.01 while 10.5 is left as it is.
float Nudged(float edge) { return edge == std::floor(edge) ? edge + kEdgeNudge : edge; }

// Both ends get the +1 half-pixel shift.
void LinePair(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    SmallVertex* v = SmallVerts(kPrimitiveLineList, 2);
    if (v == nullptr) return;
    v[0] = Small(x1 + 1.0f, y1 + 1.0f, c1);
    v[1] = Small(x2 + 1.0f, y2 + 1.0f, c2);
}

// Builds the line as a quad around the shifted end points, pushed out by half the width along the
// unit normal (-dy, dx). Example: (0,0)→(10,0) with width 4 gives h=2, dx=2, dy=0 and corners
// (1,3),(11,3),(11,-1),(1,-1). The length is taken from the unshifted points, which is equal
// because both ends move by the same amount.
void ThickLine(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    const float X1 = x1 + 1.0f, Y1 = y1 + 1.0f, X2 = x2 + 1.0f, Y2 = y2 + 1.0f;
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // A zero-length line has no direction to widen along, so nothing is drawn.
    if (len == 0.0f) return;
    const float h = width / 2.0f;
    const float dx = h * (X2 - X1) / len, dy = h * (Y2 - Y1) / len;
    SmallVertex* v = SmallVerts(kPrimitiveTriangleFan, 4);
    if (v == nullptr) return;
    v[0] = Small(X1 - dy, Y1 + dx, c1);
    v[1] = Small(X2 - dy, Y2 + dx, c2);
    v[2] = Small(X2 + dy, Y2 - dx, c2);
    v[3] = Small(X1 + dy, Y1 - dx, c1);
}

// Colours are device colour words. An outline is a 4-vertex line strip; a filled triangle is a
// 3-vertex triangle list.
void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
              bool outline)
{
    // The outline closes on the first corner.
    FullVertex* v = FullVerts(outline ? kPrimitiveLineStrip : kPrimitiveTriangleList, outline ? 4 : 3);
    if (v == nullptr) return;
    v[0] = Full(x1, y1, c1);
    v[1] = Full(x2, y2, c2);
    v[2] = Full(x3, y3, c3);
    if (outline) v[3] = v[0];
}

// Two triangles over left..right, top..bottom in one colour.
void FilledBox(float left, float top, float right, float bottom, uint32_t colour)
{
    FullVertex* v = FullVerts(kPrimitiveTriangleList, 6);
    if (v == nullptr) return;
    v[0] = Full(left, top, colour);
    v[1] = Full(right, top, colour);
    v[2] = Full(right, bottom, colour);
    v[3] = Full(right, bottom, colour);
    v[4] = Full(left, bottom, colour);
    v[5] = Full(left, top, colour);
}

// The outline of a plain rectangle: the line strip, then the four corners as
// points so that they are always lit.
void RectangleOutline(float x1, float y1, float X2, float Y2, uint32_t colour)
{
    // Only the left and top get +1 here, because the caller has already added 1 to the right and
    // bottom. For example, (0,0)-(9,9) gives corners at 1 and 10.
    const float xs[4] = {x1 + 1.0f, X2, X2, x1 + 1.0f};
    const float ys[4] = {y1 + 1.0f, y1 + 1.0f, Y2, Y2};
    FullVertex* strip = FullVerts(kPrimitiveLineStrip, 5);
    if (strip == nullptr) return;
    // i % 4 makes the fifth vertex repeat the first corner, which closes the strip.
    for (int i = 0; i < 5; ++i) strip[i] = Full(xs[i % 4], ys[i % 4], colour);
    FullVertex* corners = FullVerts(kPrimitivePointList, 4);
    if (corners == nullptr) return;
    for (int i = 0; i < 4; ++i) corners[i] = Full(xs[i], ys[i], colour);
}

// Example: a precision of 24 gives 25 entries 15° apart, and entry 24 lands back at angle 2π.
void BuildCircleTables(int precision)
{
    s_circle.precision = precision;
    for (int i = 0; i <= precision; ++i) {
        const float angle = 2.0f * kPiSingle * float(i) / float(precision);
        s_circle.cosines[i] = std::cos(angle);
        s_circle.sines[i] = std::sin(angle);
    }
}

int Precision()
{
    // Builds the tables at the start precision if nothing has initialised them yet, so any shape
    // can be drawn first.
    if (s_circle.precision == 0) BuildCircleTables(kCirclePrecisionStart);
    return s_circle.precision;
}

// Rounded-rectangle front ends order the corners and nudge whole-numbered
// right and bottom edges out, without adding 1.
void RoundRectBox(float* x1, float* y1, float* x2, float* y2)
{
    Order(x1, x2);
    Order(y1, y2);
    *x2 = Nudged(*x2);
    *y2 = Nudged(*y2);
}

// Shrinks one side of the box so the bar covers the fraction. Direction 1 fills from the right, 2
// from the top, 3 from the bottom, and any other value from the left. Example: x1=0, x2=100,
// fraction 0.75 and direction 1 give out[0]=25.
void HealthbarSpan(float x1, float y1, float x2, float y2, float fraction, int direction, float out[4])
{
    out[0] = x1;
    out[1] = y1;
    out[2] = x2;
    out[3] = y2;
    switch (direction) {
    case 1: out[0] = x2 - (x2 - x1) * fraction; break;
    case 2: out[3] = y1 + (y2 - y1) * fraction; break;
    case 3: out[1] = y2 - (y2 - y1) * fraction; break;
    default: out[2] = x1 + (x2 - x1) * fraction; break;
    }
}

// With a texture-page entry, maps u from 0..1 into the entry's drawn area and then into page
// units. Example: x=32, drawnWidth=64, page width 256 and u=0.5 give (32+32)/256 = 0.25. Without
// an entry, u is passed through unchanged.
float MapU(float u)
{
    const TexturePageEntry* e = s_buffer.entry;
    return e == nullptr ? u : (float(e->drawnWidth) * u + float(e->x)) / s_buffer.pageWidth;
}

float MapV(float v)
{
    const TexturePageEntry* e = s_buffer.entry;
    return e == nullptr ? v : (float(e->drawnHeight) * v + float(e->y)) / s_buffer.pageHeight;
}

void AddVertex(float x, float y, uint32_t colour, float u, float v)
{
    // Vertices beyond the buffer's capacity are silently dropped.
    if (s_buffer.count >= kPrimitiveBufferVertices) return;
    s_buffer.vertices[s_buffer.count++] = FullVertex{x, y, Depth(), colour, MapU(u), MapV(v)};
}

}  // namespace

// ---------------------------------------------------------------------------
// Points and lines

void GR_Draw_Point(float x, float y)
{
    SmallVertex* v = SmallVerts(kPrimitivePointList, 1);
    // Applies the +1 half-pixel shift so the point lands on the pixel it names.
    if (v != nullptr) v[0] = Small(x + 1.0f, y + 1.0f, CurrentWord());
}

void GR_Draw_Point_Color(float x, float y, int colour)
{
    SmallVertex* v = SmallVerts(kPrimitivePointList, 1);
    if (v != nullptr) v[0] = Small(x + 1.0f, y + 1.0f, WithCurrentAlpha(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) { LinePair(x1, y1, x2, y2, CurrentWord(), CurrentWord()); }

void GR_Draw_Line_Color(float x1, float y1, float x2, float y2, int colour1, int colour2)
{
    LinePair(x1, y1, x2, y2, WithCurrentAlpha(colour1), WithCurrentAlpha(colour2));
}

void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width)
{
    ThickLine(x1, y1, x2, y2, width, CurrentWord(), CurrentWord());
}

void GR_Draw_Line_Width_Color(float x1, float y1, float x2, float y2, float width, int colour1, int colour2)
{
    ThickLine(x1, y1, x2, y2, width, WithCurrentAlpha(colour1), WithCurrentAlpha(colour2));
}

// ---------------------------------------------------------------------------
// Triangles and rectangles

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    Triangle(x1, y1, x2, y2, x3, y3, CurrentWord(), CurrentWord(), CurrentWord(), outline);
}

void GR_Draw_Triangle_Color(float x1, float y1, float x2, float y2, float x3, float y3, int colour1, int colour2,
                            int colour3, bool outline)
{
    Triangle(x1, y1, x2, y2, x3, y3, WithCurrentAlpha(colour1), WithCurrentAlpha(colour2), WithCurrentAlpha(colour3),
             outline);
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    Order(&x1, &x2);
    Order(&y1, &y2);
    // Extends the right and bottom edges by one pixel so that the filled box covers the last row
    // and column.
    const float X2 = x2 + 1.0f, Y2 = y2 + 1.0f;
    if (outline) {
        RectangleOutline(x1, y1, X2, Y2, CurrentWord());
    } else {
        FilledBox(x1, y1, X2, Y2, CurrentWord());
    }
}

void GR_Draw_Rectangle_Color(float x1, float y1, float x2, float y2, int colour1, int colour2, int colour3,
                             int colour4, bool outline)
{
    // Adds 1 to the second corner before ordering, then nudges the far edges. Example: x1=0, x2=9
    // gives left 0 and right 10, which Nudged turns into 10.01.
    const float left = std::fmin(x1, x2 + 1.0f), right = Nudged(std::fmax(x1, x2 + 1.0f));
    const float top = std::fmin(y1, y2 + 1.0f), bottom = Nudged(std::fmax(y1, y2 + 1.0f));
    // Five vertices serve both forms. The fifth repeats the first, which closes the outline strip;
    // in the fan it only adds a zero-area triangle.
    FullVertex* v = FullVerts(outline ? kPrimitiveLineStrip : kPrimitiveTriangleFan, 5);
    if (v == nullptr) return;
    v[0] = Full(left, top, WithCurrentAlpha(colour1));
    v[1] = Full(right, top, WithCurrentAlpha(colour2));
    v[2] = Full(right, bottom, WithCurrentAlpha(colour3));
    v[3] = Full(left, bottom, WithCurrentAlpha(colour4));
    v[4] = v[0];
}

// ---------------------------------------------------------------------------
// Ellipses and circles

void GR_Init_Circle_Precision() { BuildCircleTables(kCirclePrecisionStart); }

void GR_Set_Circle_Precision(int precision)
{
    if (precision < kCirclePrecisionMin) precision = kCirclePrecisionMin;
    if (precision > kCirclePrecisionMax) precision = kCirclePrecisionMax;
    // Clamps the value, then rounds it down to a multiple of 4 so rounded rectangles can split the
    // circle into equal quarters. Example: 30 becomes 28 and 2 becomes 4.
    BuildCircleTables(precision / 4 * 4);
}

int GR_Get_Circle_Precision() { return Precision(); }

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t rim, bool outline)
{
    // Fetching the precision also builds the tables if needed, so s_circle may be read below.
    const int n = Precision();
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    // fabs and the midpoint make the order of the two corners irrelevant.
    const float rx = std::fabs(x1 - x2) / 2.0f, ry = std::fabs(y1 - y2) / 2.0f;
    auto rimPoint = [&](int i) { return Full(cx + rx * s_circle.cosines[i], cy + ry * s_circle.sines[i], rim); };
    if (outline) {
        FullVertex* v = FullVerts(kPrimitiveLineStrip, n + 1);
        if (v == nullptr) return;
        for (int i = 0; i <= n; ++i) v[i] = rimPoint(i);
        return;
    }
    // Each of the n slices is its own triangle of the centre and two neighbouring rim points, so
    // the centre colour blends out to the rim colour.
    FullVertex* v = FullVerts(kPrimitiveTriangleList, 3 * n);
    if (v == nullptr) return;
    for (int i = 0; i < n; ++i) {
        v[3 * i] = Full(cx, cy, centre);
        v[3 * i + 1] = rimPoint(i);
        v[3 * i + 2] = rimPoint(i + 1);
    }
}

void GR_Draw_Ellipse_Plain(float x1, float y1, float x2, float y2, bool outline)
{
    GR_Draw_Ellipse(x1, y1, x2, y2, CurrentWord(), CurrentWord(), outline);
}

void GR_Draw_Ellipse_Color(float x1, float y1, float x2, float y2, int colour1, int colour2, bool outline)
{
    GR_Draw_Ellipse(x1, y1, x2, y2, WithCurrentAlpha(colour1), WithCurrentAlpha(colour2), outline);
}

void GR_Draw_Circle(float x, float y, float radius, bool outline)
{
    GR_Draw_Ellipse_Plain(x - radius, y - radius, x + radius, y + radius, outline);
}

void GR_Draw_Circle_Color(float x, float y, float radius, int colour1, int colour2, bool outline)
{
    GR_Draw_Ellipse_Color(x - radius, y - radius, x + radius, y + radius, colour1, colour2, outline);
}

// ---------------------------------------------------------------------------
// Rounded rectangles

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t rim,
                       bool outline)
{
    const int n = Precision();
    const float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
    // Clamping the radii to the box size keeps ox and oy non-negative, so the corner arcs never
    // cross to the other side.
    if (rx > w) rx = w;
    if (ry > h) ry = h;
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    // rx and ry act as the full size of the corner ellipse: each arc uses rx/2 and ry/2, so the
    // arc centres sit half that size in from the edges.
    const float ox = w / 2.0f - rx / 2.0f, oy = h / 2.0f - ry / 2.0f;
    const int quarter = n / 4;
    // Corner centres of the four quarter arcs, in drawing order.
    const float cornerX[4] = {cx + ox, cx - ox, cx - ox, cx + ox};
    const float cornerY[4] = {cy + oy, cy + oy, cy - oy, cy - oy};
    // The four quarter arcs share their end angles, which gives 4·(n/4+1) = n+4 rim points. Adding
    // the centre vertex and the closing repeat gives n+6, exact because n is a multiple of 4.
    const int count = n + 6;
    FullVertex* v = FullVerts(outline ? kPrimitiveLineStrip : kPrimitiveTriangleFan, count);
    if (v == nullptr) return;
    int k = 1;
    for (int arc = 0; arc < 4; ++arc) {
        for (int i = arc * quarter; i <= (arc + 1) * quarter; ++i) {
            v[k++] = Full(cornerX[arc] + rx / 2.0f * s_circle.cosines[i], cornerY[arc] + ry / 2.0f * s_circle.sines[i],
                          rim);
        }
    }
    v[k] = v[1];
    // The outline has no centre, so its first vertex repeats the first rim point. The filled fan
    // starts at the centre in the centre colour.
    v[0] = outline ? v[1] : Full(cx, cy, centre);
}

void GR_Draw_RoundRect_Plain(float x1, float y1, float x2, float y2, float rx, float ry, bool outline)
{
    RoundRectBox(&x1, &y1, &x2, &y2);
    GR_Draw_RoundRect(x1, y1, x2, y2, rx, ry, CurrentWord(), CurrentWord(), outline);
}

void GR_Draw_RoundRect_Color(float x1, float y1, float x2, float y2, float rx, float ry, int colour1, int colour2,
                             bool outline)
{
    RoundRectBox(&x1, &y1, &x2, &y2);
    GR_Draw_RoundRect(x1, y1, x2, y2, rx, ry, WithCurrentAlpha(colour1), WithCurrentAlpha(colour2), outline);
}

// ---------------------------------------------------------------------------
// Arrows, buttons, health bars

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    const float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (len == 0.0f) return;
    // Limits the head length to the shaft length.
    const float s = std::fmin(size, len);
    LinePair(x1, y1, x2, y2, CurrentWord(), CurrentWord());
    // (a,b) is the shaft direction scaled to the head length, and the head's base corners sit ±1/3
    // of it sideways. Example: (0,0)→(20,0) with size 6 gives head corners (14,2), (20,0) and
    // (14,-2).
    const float a = s * (x2 - x1) / len, b = s * (y2 - y1) / len;
    Triangle(x2 - a - b / 3.0f, y2 - b + a / 3.0f, x2, y2, x2 - a + b / 3.0f, y2 - b - a / 3.0f, CurrentWord(),
             CurrentWord(), CurrentWord(), false);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up)
{
    // A raised button is light on the top-left triangle and dark on the bottom-right; a pressed
    // one swaps the two.
    const uint32_t light = WithCurrentAlpha(up ? kWhite : kGrey), dark = WithCurrentAlpha(up ? kGrey : kWhite);
    Triangle(x1, y1, x2, y1, x1, y2, light, light, light, false);
    Triangle(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    // The face is inset 2 pixels, re-ordered in case the inset crosses over on a small button, and
    // then extended by 1 on the right and bottom.
    float left = x1 + 2.0f, top = y1 + 2.0f, right = x2 - 2.0f, bottom = y2 - 2.0f;
    Order(&left, &right);
    Order(&top, &bottom);
    FilledBox(left, top, right + 1.0f, bottom + 1.0f, CurrentWord());
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, int backColour, int minColour,
                       int midColour, int maxColour, int direction, bool showBack, bool showBorder)
{
    // The outer border is only drawn together with the background.
    if (showBack) {
        GR_Draw_Rectangle_Color(x1, y1, x2, y2, backColour, backColour, backColour, backColour, false);
        if (showBorder) GR_Draw_Rectangle_Color(x1, y1, x2, y2, kBlack, kBlack, kBlack, kBlack, true);
    }
    if (amount < 0.0f) amount = 0.0f;
    if (amount > 100.0f) amount = 100.0f;
    // An empty bar draws nothing beyond the background.
    if (amount == 0.0f) return;
    float bar[4];
    HealthbarSpan(x1, y1, x2, y2, amount / 100.0f, direction, bar);
    // Blends min→mid over 0..50 and mid→max over 50..100. Example: an amount of 75 merges mid and
    // max at 0.5 and fills 0.75 of the span.
    const int colour = amount > 50.0f ? GR_Merge_Color(midColour, maxColour, (amount - 50.0f) / 50.0f)
                                      : GR_Merge_Color(minColour, midColour, amount / 50.0f);
    GR_Draw_Rectangle_Color(bar[0], bar[1], bar[2], bar[3], colour, colour, colour, colour, false);
    if (showBorder) GR_Draw_Rectangle_Color(bar[0], bar[1], bar[2], bar[3], kBlack, kBlack, kBlack, kBlack, true);
}

// ---------------------------------------------------------------------------
// The primitive buffer

void GR_Primitive_Begin(int kind, int texture)
{
    s_buffer.count = 0;
    s_buffer.kind = kind;
    s_buffer.entry = nullptr;
    s_buffer.texture = texture;
    // A value that is an existing texture id is used directly. Otherwise the value is tried as a
    // texture-page entry handle.
    if (texture == -1 || GR_Texture_Exists(texture)) return;
    TexturePageEntry* entry = GR_Texture_Handle_Entry(texture);
    const TEXTURE_RECORD* record = entry != nullptr ? GR_Texture_Record(entry->texture) : nullptr;
    // The page size divides the mapped u and v, so an entry whose page has zero width or height is
    // drawn untextured rather than mapped.
    if (record == nullptr || record->width == 0 || record->height == 0) {
        s_buffer.texture = -1;   // names nothing: drawn without a texture
        return;
    }
    s_buffer.entry = entry;
    // The device texture is the entry's page; MapU and MapV then place the coordinates inside the
    // entry's area.
    s_buffer.texture = entry->texture;
    s_buffer.pageWidth = float(record->width);
    s_buffer.pageHeight = float(record->height);
}

// Takes the current colour word and a zero texture coordinate.
void GR_Primitive_Vertex(float x, float y) { AddVertex(x, y, CurrentWord(), 0.0f, 0.0f); }

void GR_Primitive_Vertex_Color(float x, float y, int colour, float alpha)
{
    // The alpha here comes from the argument, not from the current colour word.
    AddVertex(x, y, GR_Color_To_ARGB(colour, GR_Alpha_To_Byte(alpha)), 0.0f, 0.0f);
}

void GR_Primitive_Vertex_Texture(float x, float y, float u, float v) { AddVertex(x, y, CurrentWord(), u, v); }

void GR_Primitive_Vertex_Texture_Color(float x, float y, float u, float v, int colour, float alpha)
{
    AddVertex(x, y, GR_Color_To_ARGB(colour, GR_Alpha_To_Byte(alpha)), u, v);
}

// The count stays: the next begin resets it.
void GR_Primitive_End()
{
    // Unknown kinds and empty buffers are skipped. The buffer itself is left intact, so
    // GR_Primitive_Count and GR_Primitive_Vertices still report it afterwards.
    if (s_buffer.kind < kPrimitivePointList || s_buffer.kind > kPrimitiveTriangleFan || s_buffer.count == 0) return;
    auto* v = static_cast<FullVertex*>(Graphics::AllocVerts(s_buffer.kind, GR_Texture_Get_Device(s_buffer.texture),
                                                           sizeof(FullVertex), s_buffer.count));
    if (v == nullptr) return;
    // Vertices are copied as stored. Their u and v were already mapped to page coordinates when
    // they were added.
    for (int i = 0; i < s_buffer.count; ++i) v[i] = s_buffer.vertices[i];
}

int GR_Primitive_Count() { return s_buffer.count; }
const FullVertex* GR_Primitive_Vertices() { return s_buffer.vertices; }

// ---------------------------------------------------------------------------
// Texture-page entry handles

int GR_Texture_Entry_Handle(TexturePageEntry* entry)
{
    if (entry == nullptr) return -1;
    // A linear search makes the same entry always give back the same handle.
    for (int i = 0; i < s_handles.count; ++i) {
        if (s_handles.entries[i] == entry) return kTextureEntryHandleBase + i;
    }
    // Grows by kHandleGrowth slots whenever the array is full, starting from an empty array.
    if (s_handles.count == s_handles.capacity) {
        const int capacity = s_handles.capacity + kHandleGrowth;
        s_handles.entries = static_cast<TexturePageEntry**>(
            MEM_REALLOC(s_handles.entries, size_t(capacity) * sizeof(TexturePageEntry*)));
        s_handles.capacity = capacity;
    }
    s_handles.entries[s_handles.count] = entry;
    return kTextureEntryHandleBase + s_handles.count++;
}

TexturePageEntry* GR_Texture_Handle_Entry(int handle)
{
    // The subtraction is done in 64 bits so that very negative handles cannot overflow int. Any
    // value below the base or past the last handle given out yields null.
    const int64_t slot = int64_t(handle) - kTextureEntryHandleBase;
    return slot >= 0 && slot < s_handles.count ? s_handles.entries[slot] : nullptr;
}

void GR_Texture_Entry_Handles_Free()
{
    MEM_FREE(s_handles.entries);
    s_handles = EntryHandles{};
    // Clears the buffer's entry as well, so that MapU and MapV no longer read an entry whose game
    // data is gone.
    s_buffer.entry = nullptr;
}
