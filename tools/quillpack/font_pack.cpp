// Fonts of a project: description, FreeType rendering, the FONT chunk.
#include "font_pack.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cassert>

namespace quillpack {

namespace {

// Glyphs are rendered at this resolution: point sizes are those of a desktop.
constexpr unsigned kDotsPerInch = 96;
// FreeType's 26.6 fixed point.
constexpr int kFixedShift = 6;
// Sheets are this wide; rows of glyphs are added downwards.
constexpr int kSheetWidth = 256;
// Empty pixels around each glyph, so a glyph drawn with half a texel more on
// each side never shows its neighbours.
constexpr int kGlyphPadding = 1;
// The largest character a font covers (the table of characters has 256).
constexpr int kLastCharacter = 255;
constexpr int kCharacterTableEntries = 256;
constexpr int kMaxPointSize = 1000;
constexpr uint32_t kWhite = 0x00FFFFFFu;

FontDef ReadFont(json_object* item, const std::string& path, Diagnostics& diag) {
    FontDef font;
    font.path = path;
    if (!ExpectObject(item, path, diag)) return font;
    CheckKeys(item, path, {"name", "ttf", "size", "bold", "italic", "first", "last"}, diag);
    if (Member(item, "name") == nullptr) diag.Error(PathKey(path, "name"), "missing");
    ReadString(item, "name", path, &font.name, diag);
    if (Member(item, "ttf") == nullptr) diag.Error(PathKey(path, "ttf"), "missing");
    ReadString(item, "ttf", path, &font.ttf, diag);
    ReadInt32(item, "size", path, 1, kMaxPointSize, &font.size, diag);
    ReadBool(item, "bold", path, &font.bold, diag);
    ReadBool(item, "italic", path, &font.italic, diag);
    ReadInt32(item, "first", path, 0, kLastCharacter, &font.first, diag);
    ReadInt32(item, "last", path, 0, kLastCharacter, &font.last, diag);
    if (font.last < font.first) diag.Error(PathKey(path, "last"), "the last character comes before the first");
    return font;
}

std::string Resolve(const std::string& baseDir, const std::string& file) {
    if (file.empty() || file[0] == '/' || baseDir.empty()) return file;
    return baseDir + "/" + file;
}

// One rendered glyph before it is placed on the sheet.
struct Rendered {
    int character;
    int width, rows;
    int left, top;        // bitmap offset from the pen and above the baseline
    int advance;
    std::vector<uint8_t> coverage;   // width x rows bytes
};

bool RenderGlyph(FT_Face face, int character, Rendered* out) {
    if (FT_Load_Char(face, FT_ULong(character), FT_LOAD_RENDER) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    *out = Rendered{character, int(bitmap.width), int(bitmap.rows), slot->bitmap_left, slot->bitmap_top,
                    int(slot->advance.x >> kFixedShift), {}};
    out->coverage.resize(size_t(out->width) * out->rows);
    for (int y = 0; y < out->rows; ++y) {
        const uint8_t* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
        std::copy_n(row, out->width, &out->coverage[size_t(y) * out->width]);
    }
    return true;
}

// Places the glyphs in rows of cells one line high: a glyph's rectangle is
// its bitmap's width by the line height, the bitmap sitting on the baseline.
void LayOut(FontDef* font, const std::vector<Rendered>& glyphs, int ascender, int lineHeight) {
    int x = kGlyphPadding, y = kGlyphPadding;
    std::vector<std::pair<int, int>> places;
    for (const Rendered& g : glyphs) {
        if (x + g.width + kGlyphPadding > kSheetWidth) x = kGlyphPadding, y += lineHeight + kGlyphPadding;
        places.emplace_back(x, y);
        x += g.width + kGlyphPadding;
    }
    font->sheet.width = kSheetWidth;
    font->sheet.height = y + lineHeight + kGlyphPadding;
    font->sheet.pixels.assign(size_t(font->sheet.width) * font->sheet.height, kWhite);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Rendered& g = glyphs[i];
        const int top = places[i].second + ascender - g.top;
        for (int row = 0; row < g.rows; ++row) {
            const int sheetRow = top + row;
            if (sheetRow < places[i].second || sheetRow >= places[i].second + lineHeight) continue;
            for (int col = 0; col < g.width; ++col) {
                const uint32_t alpha = g.coverage[size_t(row) * g.width + col];
                font->sheet.pixels[size_t(sheetRow) * kSheetWidth + places[i].first + col] = alpha << 24 | kWhite;
            }
        }
        font->glyphs.push_back(GlyphDef{int16_t(g.character), int16_t(places[i].first), int16_t(places[i].second),
                                        int16_t(g.width), int16_t(lineHeight), int16_t(g.advance), int16_t(g.left)});
    }
}

bool RenderFont(FT_Library library, const std::string& file, FontDef* font, std::string* error) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        *error = "cannot read the font file " + file;
        return false;
    }
    bool ok = FT_Set_Char_Size(face, 0, FT_F26Dot6(font->size) << kFixedShift, kDotsPerInch, kDotsPerInch) == 0;
    if (!ok) *error = "the font cannot be set to size " + std::to_string(font->size);
    std::vector<Rendered> glyphs;
    for (int c = font->first; ok && c <= font->last; ++c) {
        Rendered g;
        if (RenderGlyph(face, c, &g)) glyphs.push_back(std::move(g));
    }
    if (ok) {
        font->face = face->family_name != nullptr ? face->family_name : "";
        const int ascender = int(face->size->metrics.ascender >> kFixedShift);
        const int lineHeight = std::max(1, int((face->size->metrics.ascender - face->size->metrics.descender) >> kFixedShift));
        LayOut(font, glyphs, ascender, lineHeight);
    }
    FT_Done_Face(face);
    return ok;
}

void WriteFontEntry(ChunkWriter& out, StringPool& strings, const FontDef& font, const ChunkWriter& entries,
                    size_t sheet) {
    out.String(strings, font.name);
    out.String(strings, font.face);
    out.I32(font.size);
    out.Bool(font.bold);
    out.Bool(font.italic);
    out.U32(uint32_t(font.first));   // charset and antialias left as the runtime's defaults
    out.I32(font.last);
    out.SetOther(out.Placeholder(), entries, sheet);   // the sheet's texture-page entry
    out.F32(1.0f);
    out.F32(1.0f);
    const size_t slots = out.List(uint32_t(font.glyphs.size()));
    for (size_t i = 0; i < font.glyphs.size(); ++i) {
        const GlyphDef& g = font.glyphs[i];
        out.SetLocal(slots + 4 * i, out.Here());
        const int16_t fields[] = {g.character, g.x, g.y, g.width, g.height, g.shift, g.offset};
        out.Bytes(fields, sizeof fields);
    }
    static const uint8_t kZeros[4] = {};
    if (out.Here() % 4 != 0) out.Bytes(kZeros, 4 - out.Here() % 4);
}

}  // namespace

std::vector<FontDef> ReadFonts(json_object* root, Diagnostics& diag) {
    std::vector<FontDef> out;
    json_object* array = ReadArray(root, "fonts", "$", diag);
    const std::string base = PathKey("$", "fonts");
    for (size_t i = 0; array != nullptr && i < json_object_array_length(array); ++i)
        out.push_back(ReadFont(json_object_array_get_idx(array, i), PathIndex(base, i), diag));
    return out;
}

void RenderFonts(const std::string& baseDir, std::vector<FontDef>* fonts, Diagnostics& diag) {
    if (fonts->empty()) return;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        diag.Error("$.fonts", "FreeType cannot start");
        return;
    }
    for (FontDef& font : *fonts) {
        std::string error;
        if (!RenderFont(library, Resolve(baseDir, font.ttf), &font, &error)) diag.Error(PathKey(font.path, "ttf"), error);
    }
    FT_Done_FreeType(library);
}

std::vector<const Image*> FontSheets(const std::vector<FontDef>& fonts) {
    std::vector<const Image*> sheets;
    for (const FontDef& font : fonts) sheets.push_back(&font.sheet);
    return sheets;
}

void WriteFontChunk(WadWriter& wad, const std::vector<FontDef>& fonts, const PlacedEntries& sheets) {
    if (fonts.empty()) return;
    assert(sheets.chunk != nullptr && sheets.positions.size() == fonts.size());
    ChunkWriter& out = wad.AddChunk("FONT");
    const size_t slots = out.List(uint32_t(fonts.size()));
    for (size_t i = 0; i < fonts.size(); ++i) {
        out.SetLocal(slots + 4 * i, out.Here());
        WriteFontEntry(out, wad.Strings(), fonts[i], *sheets.chunk, sheets.positions[i]);
    }
    for (int c = 0; c < kCharacterTableEntries; ++c) {
        const uint16_t character = uint16_t(c);
        out.Bytes(&character, sizeof character);
    }
}

}  // namespace quillpack
