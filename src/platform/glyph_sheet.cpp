// Glyph sheets rendered with FreeType.
#include "platform/glyph_sheet.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// Glyphs are rendered at this resolution: point sizes are those of a desktop.
constexpr unsigned kDotsPerInch = 96;
// FreeType's 26.6 fixed point.
constexpr int kFixedShift = 6;
constexpr int kNarrowestSheet = 256;
constexpr int kWidestSheet = 4096;
constexpr int kTallestSheet = 16384;
// Empty pixels around each glyph, so a glyph drawn with half a texel more on
// each side never shows its neighbours.
constexpr int kGlyphPadding = 1;
// Synthetic italics lean this far (x += y * kShear, 16.16 fixed point).
constexpr FT_Fixed kShear = 0x0366A;
// Synthetic bold thickens outlines by this share of the em (as 26.6 units).
constexpr int kEmboldenDivisor = 24;

// One rendered glyph before it is placed on the sheet.
struct Rendered {
    int character;
    int width, rows;
    int left, top;  // bitmap offset from the pen and above the baseline
    int advance;
    std::vector<uint8_t> coverage;  // width x rows bytes
};

bool RenderGlyph(FT_Face face, int character, const GlyphStyle& style, Rendered* out) {
    const bool synthetic = style.embolden || style.oblique;
    if (FT_Load_Char(face, FT_ULong(character), synthetic ? FT_LOAD_DEFAULT : FT_LOAD_RENDER) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    int extraAdvance = 0;
    if (synthetic && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (style.oblique) {
            FT_Matrix shear{0x10000, kShear, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (style.embolden) {
            const FT_Pos strength = FT_Pos(face->size->metrics.y_ppem) * (1 << kFixedShift) / kEmboldenDivisor;
            FT_Outline_Embolden(&slot->outline, strength);
            extraAdvance = int(strength >> kFixedShift);
        }
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    *out = Rendered{character, int(bitmap.width), int(bitmap.rows), slot->bitmap_left, slot->bitmap_top,
                    int(slot->advance.x >> kFixedShift) + extraAdvance, {}};
    out->coverage.resize(size_t(out->width) * out->rows);
    for (int y = 0; y < out->rows; ++y) {
        const uint8_t* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
        std::copy_n(row, out->width, &out->coverage[size_t(y) * out->width]);
    }
    return true;
}

// The top-left of each glyph's cell on a sheet of the width, and the height
// the sheet needs.
int Place(const std::vector<Rendered>& glyphs, int lineHeight, int width, std::vector<std::pair<int, int>>* places) {
    int x = kGlyphPadding, y = kGlyphPadding;
    places->clear();
    for (const Rendered& g : glyphs) {
        if (x + g.width + kGlyphPadding > width) x = kGlyphPadding, y += lineHeight + kGlyphPadding;
        places->emplace_back(x, y);
        x += g.width + kGlyphPadding;
    }
    return y + lineHeight + kGlyphPadding;
}

void LayOut(const std::vector<Rendered>& glyphs, int ascender, int lineHeight, int width, GlyphSheet* sheet) {
    std::vector<std::pair<int, int>> places;
    sheet->width = width;
    sheet->height = Place(glyphs, lineHeight, width, &places);
    sheet->coverage.assign(size_t(sheet->width) * sheet->height, 0);
    sheet->glyphs.clear();
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Rendered& g = glyphs[i];
        const int top = places[i].second + ascender - g.top;
        // A glyph wider than the sheet is cut at its edge.
        const int shown = std::min(g.width, width - places[i].first);
        for (int row = 0; row < g.rows && shown > 0; ++row) {
            const int sheetRow = top + row;
            if (sheetRow < places[i].second || sheetRow >= places[i].second + lineHeight) continue;
            std::copy_n(&g.coverage[size_t(row) * g.width], shown,
                        &sheet->coverage[size_t(sheetRow) * width + places[i].first]);
        }
        sheet->glyphs.push_back(GlyphSheetGlyph{g.character, places[i].first, places[i].second, std::max(shown, 0),
                                                lineHeight, g.advance, g.left});
    }
}

// The sheet width: the one asked for, else the narrowest that is no taller
// than wide (the widest allowed when none is).
int ChooseWidth(const std::vector<Rendered>& glyphs, int lineHeight, int asked) {
    if (asked > 0) return asked;
    int widest = kGlyphPadding;
    for (const Rendered& g : glyphs) widest = std::max(widest, g.width + 2 * kGlyphPadding);
    std::vector<std::pair<int, int>> places;
    for (int width = kNarrowestSheet; width < kWidestSheet; width *= 2)
        if (width >= widest && Place(glyphs, lineHeight, width, &places) <= width) return width;
    return std::max(kWidestSheet, widest);
}

// One FreeType library for the program (starting one loads every module),
// released when the program ends; null when FreeType cannot start.
FT_Library Library() {
    static FT_Library library = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
        else
            std::atexit([] { FT_Done_FreeType(library); });
    }
    return library;
}

}  // namespace

bool GlyphSheet_Render(const char* file, int points, int first, int last, const GlyphStyle& style, int sheetWidth,
                       GlyphSheet* out, std::string* error) {
    *out = GlyphSheet();
    if (points < 1 || points > kGlyphSheetMaxPoints) {
        *error = "the size " + std::to_string(points) + " lies outside 1.." + std::to_string(kGlyphSheetMaxPoints);
        return false;
    }
    FT_Library library = Library();
    if (library == nullptr) {
        *error = "FreeType cannot start";
        return false;
    }
    FT_Face face = nullptr;
    bool ok = FT_New_Face(library, file, style.faceIndex, &face) == 0;
    if (!ok) *error = std::string("cannot read the font file ") + file;
    if (ok && FT_Set_Char_Size(face, 0, FT_F26Dot6(points) << kFixedShift, kDotsPerInch, kDotsPerInch) != 0) {
        *error = "the font cannot be set to size " + std::to_string(points);
        ok = false;
    }
    if (ok) {
        std::vector<Rendered> glyphs;
        for (int c = first; c <= last; ++c) {
            Rendered g;
            if (RenderGlyph(face, c, style, &g)) glyphs.push_back(std::move(g));
        }
        out->family = face->family_name != nullptr ? face->family_name : "";
        const FT_Size_Metrics& metrics = face->size->metrics;
        const int ascender = int(metrics.ascender >> kFixedShift);
        const int lineHeight = std::max(1, int((metrics.ascender - metrics.descender) >> kFixedShift));
        LayOut(glyphs, ascender, lineHeight, ChooseWidth(glyphs, lineHeight, sheetWidth), out);
        if (out->height > kTallestSheet) {
            *error = "the glyphs need a sheet taller than " + std::to_string(kTallestSheet) + " pixels";
            *out = GlyphSheet();
            ok = false;
        }
    }
    if (face != nullptr) FT_Done_Face(face);
    return ok;
}
