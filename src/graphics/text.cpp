// Splitting, measuring and drawing text with the current font.
#include "graphics/text.h"

#include <cmath>
#include <cstring>

#include "foundation/memory_manager.h"
#include "foundation/strings.h"
#include "foundation/utf8.h"
#include "graphics/font_debug.h"
#include "graphics/gr_core.h"
#include "graphics/graphics.h"
#include "resources/font.h"

namespace {

constexpr uint16_t kCarriageReturn = 13;
constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kSpace = 32;
// Line slots: this many at first, doubled whenever full, so that a text of
// n lines copies its slots about n times in all (adding a fixed number each
// time copied them about n * n / 32 times).
constexpr int kFirstLineSlots = 16;
constexpr float kPiSingle = 3.1415927f;
// The profiler marker of text drawing.
constexpr uint32_t kTextMarkerColour = 0xFFFF00;

struct TextState {
    int fontIndex = -1;
    CFontQL* defaultFont = nullptr;
    int halign = kHalignLeft;
    int valign = kValignTop;
};
TextState s_text;

void AddLine(TextLines* lines, int start)
{
    if (lines->count == lines->capacity) {
        lines->capacity = lines->capacity == 0 ? kFirstLineSlots : 2 * lines->capacity;
        lines->starts = static_cast<int*>(MEM_REALLOC(lines->starts, size_t(lines->capacity) * sizeof(int)));
    }
    lines->starts[lines->count++] = start;
}

// The text with "#" turned into line breaks, decoded into 16-bit characters;
// the script's string is left as it is.
int Decode(const char* text, TextLines* lines)
{
    const size_t bytes = std::strlen(text);
    auto* copy = static_cast<char*>(MEM_ALLOC(bytes + 1));
    std::memcpy(copy, text, bytes + 1);
    const int count = String_HashToNewline(copy);
    lines->buffer = static_cast<uint16_t*>(MEM_ALLOC((size_t(count) + 1) * sizeof(uint16_t)));
    const char* p = copy;
    for (int i = 0; i < count; ++i) lines->buffer[i] = UTF8_GetChar(&p);
    lines->buffer[count] = 0;
    MEM_FREE(copy);
    return count;
}

int SplitUnwrapped(uint16_t* buffer, int count, int start, TextLines* lines)
{
    int pos = start;
    while (pos < count && buffer[pos] != kCarriageReturn && buffer[pos] != kLineFeed) ++pos;
    buffer[pos] = 0;
    AddLine(lines, start);
    return pos;
}

// Spaces before pos go back to the gap between the lines.
int GiveBackSpaces(const uint16_t* buffer, int start, int pos)
{
    while (pos > start && buffer[pos - 1] == kSpace) --pos;
    return pos;
}

// Where a wrapped line that did not end at a break ends: at a space, or after
// a word too wide for any line, which stays whole; a break right after such a
// word ends its line as a space does, and is not carried into the line.
int WrapPoint(const uint16_t* buffer, int count, int start, int pos)
{
    if (pos == count || buffer[pos] == kSpace) return GiveBackSpaces(buffer, start, pos);
    int space = pos;
    while (space > start && buffer[space] != kSpace) --space;
    if (space > start) return GiveBackSpaces(buffer, start, space);
    while (pos < count && buffer[pos] != kSpace && buffer[pos] != kCarriageReturn) ++pos;
    return pos;
}

// No line starts at start, which is followed by spaces up to word: nor does
// one at any of those spaces but the last before the word (they measure the
// same word from word and give back to themselves), and none at all when
// only spaces are left.  The position before the next start, so that a run
// of spaces is passed once rather than measured again from each space.
int NoLineUntil(int count, int word)
{
    return word == count ? count - 1 : word - 2;
}

// One wrapped line from start; the position of its end (the next line starts
// after it), or -1 when not even one character fits (the rest of the text is
// dropped).
int SplitWrapped(uint16_t* buffer, int count, int start, int maxWidth, const CFontQL* font, TextLines* lines)
{
    int pos = start;
    while (pos < count && buffer[pos] == kSpace) ++pos;   // measured from the first word, drawn from start
    const int word = pos;
    int width = 0;
    while (pos < count && width < maxWidth && buffer[pos] != kCarriageReturn) {
        width += font != nullptr ? font->GetGlyphShift(buffer[pos]) : 0;
        ++pos;
    }
    if (width > maxWidth) --pos;
    if (buffer[pos] == kCarriageReturn) {
        buffer[pos] = 0;
        AddLine(lines, start);
        return pos;
    }
    if (pos == start) return -1;
    pos = WrapPoint(buffer, count, start, pos);
    if (pos == start) return NoLineUntil(count, word);
    buffer[pos] = 0;
    AddLine(lines, start);
    return pos;
}

int LineSeparation(int sep, const CFontQL* font)
{
    return sep < 0 ? (font != nullptr ? font->TextHeight() : 0) : sep;
}

int LineWidth(const CFontQL* font, const uint16_t* line) { return font != nullptr ? font->StringWidth(line) : 0; }

// The placement of transformed text: the line step and the alignment shifts.
struct Frame {
    float x, y;
    float stepX, stepY;
    float c, s;
};

Frame TransformedFrame(float x, float y, int lineCount, int sep, float yscale, float angle)
{
    const float a = angle * kPiSingle / 180.0f;
    Frame f{x, y, 0.0f, 0.0f, std::cos(a), std::sin(a)};
    f.stepX = f.s * yscale * float(sep);
    f.stepY = f.c * yscale * float(sep);
    const float lines = float(lineCount);
    if (s_text.valign == kValignMiddle) {
        f.x -= std::rint(lines * f.stepX / 2.0f);
        f.y -= std::rint(lines * f.stepY / 2.0f);
    } else if (s_text.valign == kValignBottom) {
        f.x -= std::rint(lines * f.stepX);
        f.y -= std::rint(lines * f.stepY);
    }
    return f;
}

// The horizontal shift of a transformed line: truncated for the plain form,
// rounded to the nearest integer for the coloured one.
float AlignShift(int width, float xscale, bool rounded)
{
    const float full = float(width) * xscale;
    if (s_text.halign == kHalignCentre) return rounded ? -std::rint(full * 0.5f) : std::trunc(full * -0.5f);
    if (s_text.halign == kHalignRight) return rounded ? -std::rint(full) : -std::trunc(full);
    return 0.0f;
}

void DrawLines(float x, float y, const char* text, int sep, int w, const int* colours, float alpha)
{
    CFontQL* font = GR_Text_Select_Font();
    TextLines lines;
    GR_Text_Split(text, w, &lines);
    sep = LineSeparation(sep, font);
    if (s_text.valign == kValignMiddle) y -= float(lines.count * sep / 2);
    if (s_text.valign == kValignBottom) y -= float(lines.count * sep);
    for (int i = 0; i < lines.count; ++i, y += float(sep)) {
        const uint16_t* line = lines.Line(i);
        if (line[0] == 0 || font == nullptr) continue;
        const int width = LineWidth(font, line);
        const int dx = s_text.halign == kHalignCentre ? -(width / 2) : s_text.halign == kHalignRight ? -width : 0;
        if (colours != nullptr) {
            font->DrawColour(x + float(dx), y, line, colours, alpha);
        } else {
            font->Draw(x + float(dx), y, line, GR_GetColor(), GR_GetAlpha());
        }
    }
    GR_Text_Lines_Free(&lines);
}

void DrawLinesTransformed(float x, float y, const char* text, int sep, int w, const FontPlacement& scale,
                          const int* colours, float alpha)
{
    CFontQL* font = GR_Text_Select_Font();
    TextLines lines;
    GR_Text_Split(text, w, &lines);
    sep = LineSeparation(sep, font);
    Frame f = TransformedFrame(x, y, lines.count, sep, scale.yscale, scale.angle);
    for (int i = 0; i < lines.count; ++i, f.x += f.stepX, f.y += f.stepY) {
        const uint16_t* line = lines.Line(i);
        if (line[0] == 0 || font == nullptr) continue;
        const float dx = AlignShift(LineWidth(font, line), scale.xscale, colours != nullptr);
        const FontPlacement at{f.x + dx * f.c, f.y - dx * f.s, scale.xscale, scale.yscale, scale.angle};
        if (colours != nullptr) {
            font->DrawTransformedColour(at, line, colours, alpha);
        } else {
            font->DrawTransformed(at, line, GR_GetColor(), GR_GetAlpha());
        }
    }
    GR_Text_Lines_Free(&lines);
}

}  // namespace

// ---------------------------------------------------------------------------
// State

void GR_Text_Set_Font(int index)
{
    if (Font_Exists(index)) {
        s_text.fontIndex = index;
        return;
    }
    GR_Text_Default_Font();
    s_text.fontIndex = -1;
}

int GR_Text_Get_Font() { return s_text.fontIndex; }

static int ValidAlign(int align) { return align >= 0 && align <= 2 ? align : 0; }
void GR_Text_Set_Halign(int align) { s_text.halign = ValidAlign(align); }
void GR_Text_Set_Valign(int align) { s_text.valign = ValidAlign(align); }
int GR_Text_Get_Halign() { return s_text.halign; }
int GR_Text_Get_Valign() { return s_text.valign; }

CFontQL* GR_Text_Default_Font()
{
    // Made before the device existed, the font has no texture: make it again.
    if (s_text.defaultFont != nullptr && !s_text.defaultFont->HasOwnTexture() && GR_Device_Ready()) {
        GR_Text_Free_Default_Font();
    }
    if (s_text.defaultFont == nullptr) {
        s_text.defaultFont = new CFontQL();
        s_text.defaultFont->InitDebug(DebugFont_GlyphTable(), kDebugFontGlyphs, kDebugFontFirst, kDebugFontLast,
                                      DebugFont_CreateTexture(), kDebugFontTextureWidth, kDebugFontTextureHeight);
    }
    return s_text.defaultFont;
}

void GR_Text_Free_Default_Font()
{
    delete s_text.defaultFont;
    s_text.defaultFont = nullptr;
}

CFontQL* GR_Text_Select_Font()
{
    CFontQL* font = Font_Data(s_text.fontIndex);
    return font != nullptr ? font : GR_Text_Default_Font();
}

// ---------------------------------------------------------------------------
// Lines

void GR_Text_Split(const char* text, int maxWidth, TextLines* lines)
{
    GR_Text_Lines_Free(lines);
    if (text == nullptr) return;
    const bool wrap = maxWidth >= 0;
    if (!wrap) maxWidth = kNoWrapWidth;
    const int count = Decode(text, lines);
    const CFontQL* font = wrap ? GR_Text_Select_Font() : nullptr;
    for (int start = 0; start < count;) {
        const int pos = wrap ? SplitWrapped(lines->buffer, count, start, maxWidth, font, lines)
                             : SplitUnwrapped(lines->buffer, count, start, lines);
        if (pos < 0) break;
        start = pos + 1;
    }
}

void GR_Text_Lines_Free(TextLines* lines)
{
    MEM_FREE(lines->buffer);
    MEM_FREE(lines->starts);
    *lines = TextLines{};
}

// ---------------------------------------------------------------------------
// Measuring

int GR_Text_Width(const char* text, int /*sep*/, int w)
{
    const CFontQL* font = GR_Text_Select_Font();
    TextLines lines;
    GR_Text_Split(text, w, &lines);
    int widest = 1;
    for (int i = 0; i < lines.count; ++i) {
        const int width = LineWidth(font, lines.Line(i));
        if (width > widest) widest = width;
    }
    GR_Text_Lines_Free(&lines);
    return widest;
}

int GR_Text_Height(const char* text, int sep, int w)
{
    const CFontQL* font = GR_Text_Select_Font();
    TextLines lines;
    GR_Text_Split(text, w, &lines);
    const int count = lines.count;
    GR_Text_Lines_Free(&lines);
    if (count == 0) return 1;
    const int lineHeight = font != nullptr ? font->TextHeight() : 0;
    return lineHeight + (count - 1) * LineSeparation(sep, font);
}

// ---------------------------------------------------------------------------
// Drawing

void GR_Text_Draw(float x, float y, const char* text, int sep, int w)
{
    Profile_Begin(kTextMarkerColour, "Text");
    DrawLines(x, y, text, sep, w, nullptr, 0.0f);
    Profile_End();
}

void GR_Text_Draw_Color(float x, float y, const char* text, int sep, int w, int c1, int c2, int c3, int c4,
                        float alpha)
{
    const int colours[4] = {c1, c2, c3, c4};
    DrawLines(x, y, text, sep, w, colours, alpha);
}

void GR_Text_Draw_Transformed(float x, float y, const char* text, int sep, int w, float xscale, float yscale,
                              float angle)
{
    Profile_Begin(kTextMarkerColour, "Text");
    DrawLinesTransformed(x, y, text, sep, w, FontPlacement{0.0f, 0.0f, xscale, yscale, angle}, nullptr, 0.0f);
    Profile_End();
}

void GR_Text_Draw_Transformed_Color(float x, float y, const char* text, int sep, int w, float xscale, float yscale,
                                    float angle, int c1, int c2, int c3, int c4, float alpha)
{
    const int colours[4] = {c1, c2, c3, c4};
    DrawLinesTransformed(x, y, text, sep, w, FontPlacement{0.0f, 0.0f, xscale, yscale, angle}, colours, alpha);
}
