#pragma once
// Fonts of a project: read from the description, their glyphs rendered with
// FreeType from a TrueType file into one glyph sheet per font, and written
// as the FONT chunk.  The sheets go onto the texture pages with the sprites
// and backgrounds; each font's entry names the texture-page entry of its sheet.
//
// FONT: a list of entries, then 256 16-bit characters (0..255).  An entry:
// name, face name (strings), size, bold, italic, first character (its charset
// and antialias bytes 0: the runtime's defaults), last character, the
// texture-page entry's offset, x and y scale (f32 1.0), and a list of glyph
// records {character, x, y, width, height, shift, offset} (seven i16) in
// ascending character order.  A glyph's rectangle is its bitmap's width by
// the font's line height, the bitmap sitting on the baseline.
//
//   "fonts": [{"name": "fnt_score", "ttf": "DejaVuSans.ttf", "size": 16,
//              "bold": false, "italic": false, "first": 32, "last": 127}]
//
// "ttf" is relative to the description's folder, or absolute.  "size" is in
// points at 96 dots per inch; "bold" and "italic" are only recorded (the
// glyphs are the file's own); first and last lie within 0..255.
#include <json-c/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"
#include "json_read.h"
#include "texture_pack.h"
#include "wad_writer.h"

namespace quillpack {

// One glyph's record (seven 16-bit fields in the file).
struct GlyphDef {
    int16_t character = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;  // rectangle on the sheet
    int16_t shift = 0;                            // advance to the next character
    int16_t offset = 0;                           // added to the pen before drawing
};

struct FontDef {
    std::string name;
    std::string ttf;
    std::string path;          // JSON path, for errors found while rendering
    std::string face;          // the face name, from the file
    int32_t size = 12;
    bool bold = false, italic = false;
    int32_t first = 32, last = 127;
    Image sheet;               // white glyphs in alpha; filled by RenderFonts
    std::vector<GlyphDef> glyphs;   // ascending characters; filled by RenderFonts
};

// "fonts" of the description; every problem is reported.
std::vector<FontDef> ReadFonts(json_object* root, Diagnostics& diag);
// Renders every font's glyphs; `baseDir` is the folder of the description.
// A file that does not open or is not a font is reported.
void RenderFonts(const std::string& baseDir, std::vector<FontDef>* fonts, Diagnostics& diag);
// The glyph sheets, one per font in order, for the texture packer to place
// as extra images.
std::vector<const Image*> FontSheets(const std::vector<FontDef>& fonts);
// FONT: the entries, each naming the texture-page entry the packer gave its
// sheet (`sheets`, in font order), then the table of 256 characters.
// Nothing without fonts.
void WriteFontChunk(WadWriter& wad, const std::vector<FontDef>& fonts, const PlacedEntries& sheets);

}  // namespace quillpack
