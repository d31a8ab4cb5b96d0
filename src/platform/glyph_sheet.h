#pragma once
// Glyph sheets: the characters first..last of a font file rendered with
// FreeType into one 8-bit coverage image, laid out in rows of cells one line
// high.  A glyph's rectangle is its bitmap's width by the line height, the
// bitmap sitting on the baseline, with one empty pixel around each glyph.
// The writer of game files (fonts packed at packing time) and font_add (a
// system font at run time) both build their fonts from these sheets.
#include <cstdint>
#include <string>
#include <vector>

struct GlyphSheetGlyph {
    int character;
    int x, y, width, height;  // rectangle on the sheet
    int shift;                // advance to the next character
    int offset;               // added to the pen before drawing
};

struct GlyphSheet {
    int width = 0, height = 0;
    std::vector<uint8_t> coverage;  // width x height bytes, rows from the top
    std::vector<GlyphSheetGlyph> glyphs;  // ascending characters
    std::string family;  // the face's family name
};

// How the face is drawn: which face of a collection, and the synthetic
// styles for a family without a bold or italic face of its own.
struct GlyphStyle {
    int faceIndex = 0;
    bool embolden = false;
    bool oblique = false;
};

// The largest point size rendered.
constexpr int kGlyphSheetMaxPoints = 1000;
// Sheet width that the sheet chooses itself: the narrowest power of two from
// 256 up whose sheet is no taller than it is wide.
constexpr int kGlyphSheetAutoWidth = 0;

// Renders the characters of `file` at `points` (96 dots per inch); a
// character the face cannot render is left out.  False with the reason in
// `error` when the file is not a font, the size cannot be set, or the sheet
// would be taller than 16384 pixels.
bool GlyphSheet_Render(const char* file, int points, int first, int last, const GlyphStyle& style, int sheetWidth,
                       GlyphSheet* out, std::string* error);
