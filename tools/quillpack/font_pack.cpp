// Fonts of a project: description, FreeType rendering, the FONT chunk.
#include "font_pack.h"

#include <cassert>

#include "platform/glyph_sheet.h"

namespace quillpack {

namespace {

// Sheets are this wide; rows of glyphs are added downwards.
constexpr int kSheetWidth = 256;
// The largest character a font covers (the table of characters has 256).
constexpr int kLastCharacter = 255;
// Size of the character table written after the entries; it is an identity table, with entry c
// holding c.
constexpr int kCharacterTableEntries = 256;
// Colour bits of every sheet pixel; a glyph's coverage goes into the alpha byte above them.
constexpr uint32_t kWhite = 0x00FFFFFFu;

FontDef ReadFont(json_object* item, const std::string& path, Diagnostics& diag) {
    FontDef font;
    font.path = path;
    if (!ExpectObject(item, path, diag)) return font;
    CheckKeys(item, path, {"name", "ttf", "size", "bold", "italic", "first", "last"}, diag);
    // Name and ttf are required, so a missing one is reported here; ReadString says nothing about
    // an absent key.
    if (Member(item, "name") == nullptr) diag.Error(PathKey(path, "name"), "missing");
    ReadString(item, "name", path, &font.name, diag);
    if (Member(item, "ttf") == nullptr) diag.Error(PathKey(path, "ttf"), "missing");
    ReadString(item, "ttf", path, &font.ttf, diag);
    ReadInt32(item, "size", path, 1, kGlyphSheetMaxPoints, &font.size, diag);
    ReadBool(item, "bold", path, &font.bold, diag);
    ReadBool(item, "italic", path, &font.italic, diag);
    // first and last keep their defaults of 32 and 127 when absent; a reversed pair such as first
    // 100 and last 50 is reported on "last".
    ReadInt32(item, "first", path, 0, kLastCharacter, &font.first, diag);
    ReadInt32(item, "last", path, 0, kLastCharacter, &font.last, diag);
    if (font.last < font.first) diag.Error(PathKey(path, "last"), "the last character comes before the first");
    return font;
}

std::string Resolve(const std::string& baseDir, const std::string& file) {
    // Empty names, absolute paths and an empty base are returned unchanged; otherwise base "proj"
    // and "DejaVuSans.ttf" give "proj/DejaVuSans.ttf".
    if (file.empty() || file[0] == '/' || baseDir.empty()) return file;
    return baseDir + "/" + file;
}

bool RenderFont(const std::string& file, FontDef* font, std::string* error) {
    GlyphSheet sheet;
    // On failure the font keeps an empty sheet and no glyphs, and the error text is
    // GlyphSheet_Render's.
    if (!GlyphSheet_Render(file.c_str(), font->size, font->first, font->last, GlyphStyle(), kSheetWidth, &sheet, error))
        return false;
    font->face = sheet.family;
    font->sheet.width = sheet.width;
    font->sheet.height = sheet.height;
    font->sheet.pixels.resize(sheet.coverage.size());
    for (size_t i = 0; i < sheet.coverage.size(); ++i)
        font->sheet.pixels[i] = uint32_t(sheet.coverage[i]) << 24 | kWhite;
    for (const GlyphSheetGlyph& g : sheet.glyphs)
        font->glyphs.push_back(GlyphDef{int16_t(g.character), int16_t(g.x), int16_t(g.y), int16_t(g.width),
                                        int16_t(g.height), int16_t(g.shift), int16_t(g.offset)});
    return true;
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
    // A placeholder word later set to the sheet's position inside the texture-page entries chunk,
    // so the link crosses chunks.
    out.SetOther(out.Placeholder(), entries, sheet);   // the sheet's texture-page entry
    out.F32(1.0f);
    out.F32(1.0f);
    // One slot per glyph, each filled with the offset of that glyph's record.
    const size_t slots = out.List(uint32_t(font.glyphs.size()));
    for (size_t i = 0; i < font.glyphs.size(); ++i) {
        const GlyphDef& g = font.glyphs[i];
        out.SetLocal(slots + 4 * i, out.Here());
        const int16_t fields[] = {g.character, g.x, g.y, g.width, g.height, g.shift, g.offset};
        out.Bytes(fields, sizeof fields);
    }
    static const uint8_t kZeros[4] = {};
    // Glyph records are 14 bytes each, so the entry can end off a 4-byte boundary; zero bytes pad
    // it to the next multiple of 4, e.g. ending at 1030 adds 2 bytes.
    if (out.Here() % 4 != 0) out.Bytes(kZeros, 4 - out.Here() % 4);
}

}  // namespace

std::vector<FontDef> ReadFonts(json_object* root, Diagnostics& diag) {
    std::vector<FontDef> out;
    json_object* array = ReadArray(root, "fonts", "$", diag);
    const std::string base = PathKey("$", "fonts");
    // A missing or non-array "fonts" gives an empty list.
    for (size_t i = 0; array != nullptr && i < json_object_array_length(array); ++i)
        out.push_back(ReadFont(json_object_array_get_idx(array, i), PathIndex(base, i), diag));
    return out;
}

void RenderFonts(const std::string& baseDir, std::vector<FontDef>* fonts, Diagnostics& diag) {
    for (FontDef& font : *fonts) {
        std::string error;
        // The error is reported on the ttf key through the path kept while reading, and the
        // remaining fonts are still rendered.
        if (!RenderFont(Resolve(baseDir, font.ttf), &font, &error)) diag.Error(PathKey(font.path, "ttf"), error);
    }
}

std::vector<const Image*> FontSheets(const std::vector<FontDef>& fonts) {
    std::vector<const Image*> sheets;
    // Pointers into `fonts`, so the vector must not be resized or moved while they are in use.
    for (const FontDef& font : fonts) sheets.push_back(&font.sheet);
    return sheets;
}

void WriteFontChunk(WadWriter& wad, const std::vector<FontDef>& fonts, const PlacedEntries& sheets) {
    if (fonts.empty()) return;
    // The packer must have placed exactly one sheet per font, in font order.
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
