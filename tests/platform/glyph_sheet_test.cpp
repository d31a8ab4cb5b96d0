// Glyph sheets from font files and from the installed fonts: layout,
// coverage, styles and the size limit.
#include <gtest/gtest.h>

#include <string>

#include "platform/glyph_sheet.h"
#include "platform/system_font.h"

namespace {

// The tests expect DejaVu Sans to be installed at this path.
constexpr const char* kSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Linear search; callers dereference the result, so the character must be on the sheet.
const GlyphSheetGlyph* Find(const GlyphSheet& sheet, int character) {
    for (const GlyphSheetGlyph& g : sheet.glyphs)
        if (g.character == character) return &g;
    return nullptr;
}

// Covered pixels inside the glyph's rectangle.
int Ink(const GlyphSheet& sheet, const GlyphSheetGlyph& g) {
    int ink = 0;
    for (int y = g.y; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x) ink += sheet.coverage[size_t(y) * sheet.width + x] > 127;
    return ink;
}

TEST(GlyphSheet, GlyphsLieOnTheSheetInOrderOneLineHigh) {
    GlyphSheet sheet;
    std::string error;
    // Characters 32 through 127 inclusive make 96 glyphs; with automatic width the sheet comes out
    // 256 pixels wide.
    ASSERT_TRUE(GlyphSheet_Render(kSansFile, 16, 32, 127, GlyphStyle(), kGlyphSheetAutoWidth, &sheet, &error)) << error;
    EXPECT_EQ(sheet.family, "DejaVu Sans");
    ASSERT_EQ(sheet.glyphs.size(), 96u);
    EXPECT_EQ(sheet.width, 256);
    EXPECT_EQ(sheet.coverage.size(), size_t(sheet.width) * sheet.height);
    // Every glyph must share the first glyph's height and keep one free pixel on the left, on the
    // right and below.
    const int line = sheet.glyphs[0].height;
    EXPECT_GE(line, 16);
    for (size_t i = 0; i < sheet.glyphs.size(); ++i) {
        const GlyphSheetGlyph& g = sheet.glyphs[i];
        EXPECT_EQ(g.character, int(32 + i));
        EXPECT_EQ(g.height, line);
        EXPECT_GE(g.x, 1);
        EXPECT_LE(g.x + g.width, sheet.width - 1);
        EXPECT_LE(g.y + g.height, sheet.height - 1);
    }
    EXPECT_EQ(Ink(sheet, *Find(sheet, ' ')), 0);
    EXPECT_GT(Ink(sheet, *Find(sheet, 'H')), 20);
    // The shift of the wide 'W' must exceed the shift of the narrow 'i'.
    EXPECT_GT(Find(sheet, 'W')->shift, Find(sheet, 'i')->shift);
}

TEST(GlyphSheet, SyntheticStylesWidenTheGlyphs) {
    GlyphSheet plain, bold, oblique;
    std::string error;
    ASSERT_TRUE(GlyphSheet_Render(kSansFile, 24, 'I', 'I', GlyphStyle(), kGlyphSheetAutoWidth, &plain, &error));
    // The two flags after the 0 select bold and oblique, as the sheet names show; these calls pass
    // a width of 0.
    ASSERT_TRUE(GlyphSheet_Render(kSansFile, 24, 'I', 'I', GlyphStyle{0, true, false}, 0, &bold, &error));
    ASSERT_TRUE(GlyphSheet_Render(kSansFile, 24, 'I', 'I', GlyphStyle{0, false, true}, 0, &oblique, &error));
    EXPECT_GT(bold.glyphs[0].width, plain.glyphs[0].width);
    EXPECT_GT(bold.glyphs[0].shift, plain.glyphs[0].shift);
    // Slanting at 24 points widens 'I' by more than 2 pixels.
    EXPECT_GT(oblique.glyphs[0].width, plain.glyphs[0].width + 2);
}

TEST(GlyphSheet, SizesOutsideTheLimitAndFilesThatAreNoFontsFail) {
    GlyphSheet sheet;
    std::string error;
    for (int points : {0, -3, kGlyphSheetMaxPoints + 1}) {
        EXPECT_FALSE(GlyphSheet_Render(kSansFile, points, 32, 127, GlyphStyle(), 0, &sheet, &error)) << points;
        // A refused size leaves the sheet with no glyphs.
        EXPECT_TRUE(sheet.glyphs.empty());
    }
    // A file that is not a font fails, and the message says the file could not be read.
    EXPECT_FALSE(GlyphSheet_Render("/etc/hostname", 12, 32, 127, GlyphStyle(), 0, &sheet, &error));
    EXPECT_NE(error.find("cannot read the font file"), std::string::npos) << error;
    // The largest size fits: the sheet grows wider instead of too tall.
    ASSERT_TRUE(GlyphSheet_Render(kSansFile, kGlyphSheetMaxPoints, 'A', 'D', GlyphStyle(), 0, &sheet, &error)) << error;
    EXPECT_EQ(sheet.glyphs.size(), 4u);
    EXPECT_LE(sheet.height, sheet.width);
}

TEST(SystemFont, FindsTheFaceAndStyleByName) {
    GlyphSheet regular, bold, unknown;
    std::string error;
    // Looks the face up by family name; the bold flag picks a face whose 'H' covers more pixels.
    ASSERT_TRUE(SystemFont_Render("DejaVu Sans", 16, false, false, 'H', 'H', &regular, &error)) << error;
    ASSERT_TRUE(SystemFont_Render("DejaVu Sans", 16, true, false, 'H', 'H', &bold, &error)) << error;
    EXPECT_EQ(regular.family, "DejaVu Sans");
    EXPECT_EQ(bold.family, "DejaVu Sans");
    EXPECT_GT(Ink(bold, bold.glyphs[0]), Ink(regular, regular.glyphs[0]));
    // An unknown family falls back to an installed face rather than to nothing.
    ASSERT_TRUE(SystemFont_Render("No Such Family Qq", 16, false, false, 'H', 'H', &unknown, &error)) << error;
    EXPECT_EQ(unknown.glyphs.size(), 1u);
}

}  // namespace
