// Text drawing with the built-in font (8 x 16 cells, every advance 8):
// line splitting, measuring, alignment and pixels of drawn glyphs.
#include "graphics_fixture.h"

#include <cstring>
#include <string>

#include "graphics/font_debug.h"
#include "graphics/text.h"
#include "resources/font.h"

namespace gfxtest {
namespace {

constexpr uint32_t kBlack = 0xFF000000u;
// Character 127 is a box: columns 1..5 and rows 3..13 of its cell.
constexpr const char* kBox = "\x7f";

std::string Narrow(const uint16_t* line)
{
    std::string out;
    for (; *line != 0; ++line) out += char(*line);
    return out;
}

class TextTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        GR_Text_Set_Font(-1);
        GR_Text_Set_Halign(kHalignLeft);
        GR_Text_Set_Valign(kValignTop);
        GR_SetColor(0xFFFFFF);
        GR_SetAlpha(1.0f);
    }
    void TearDown() override
    {
        GR_Text_Set_Halign(kHalignLeft);
        GR_Text_Set_Valign(kValignTop);
        GR_Text_Free_Default_Font();
        GraphicsTest::TearDown();
    }

    static std::vector<std::string> Split(const char* text, int width)
    {
        TextLines lines;
        GR_Text_Split(text, width, &lines);
        std::vector<std::string> out;
        for (int i = 0; i < lines.count; ++i) out.push_back(Narrow(lines.Line(i)));
        GR_Text_Lines_Free(&lines);
        return out;
    }

    // The left column and top row of the box's lit pixels after drawing it.
    void BoxCorner(float x, float y, int* left, int* top)
    {
        ASSERT_TRUE(GR_D3D_Start_Frame());
        GR_Draw_Clear_Alpha(0, 1.0f);
        GR_Text_Draw(x, y, kBox, -1, -1);
        const std::vector<uint32_t> screen = Screen();
        *left = *top = -1;
        for (int py = 0; py < kHeight && *top < 0; ++py) {
            for (int px = 0; px < kWidth; ++px) {
                if (screen[size_t(py) * kWidth + px] != kBlack) {
                    *top = py;
                    *left = px;
                    break;
                }
            }
        }
        GR_D3D_Finish_Frame(false);
    }
};

TEST_F(TextTest, MeasuresWithTheFontsAdvancesAndLineHeight)
{
    struct Case {
        const char* text;
        int sep, w;
        int width, height;
    };
    const Case cases[] = {
        {"", -1, -1, 1, 1},
        {"abc", -1, -1, 24, 16},
        {"a#bcd", -1, -1, 24, 32},       // "#" breaks the line
        {"a\\#b", -1, -1, 24, 16},       // "\#" shows a "#"
        {"a#b#c", 20, -1, 8, 56},        // line height + 2 x sep
        {"ab\r\ncd", -1, -1, 16, 48},    // CR LF leaves an empty line between
        {"ab\ncd", -1, -1, 16, 32},
        {"xx", -1, 2, 1, 1},             // not one character fits: no lines
        {"Scoreboard#100", -1, 20, 80, 32},  // two words too wide, one a line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GR_Text_Width(c.text, c.sep, c.w), c.width) << c.text;
        EXPECT_EQ(GR_Text_Height(c.text, c.sep, c.w), c.height) << c.text;
    }
    EXPECT_EQ(GR_Text_Width(nullptr, -1, -1), 1);
    EXPECT_EQ(GR_Text_Height(nullptr, -1, -1), 1);
}

TEST_F(TextTest, WrapsAtSpacesAndKeepsTooWideWordsWhole)
{
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"aa bb cc", 40, {"aa bb", "cc"}},
        {"ab ccccccccc d", 50, {"ab", "ccccccccc", "d"}},   // a 72-pixel word alone, unbroken
        {"aaaa  bb", 32, {"aaaa", " bb"}},                   // a leading space is drawn, not measured
        {"aa#bb cc", 40, {"aa", "bb cc"}},
        {"abc", 2, {}},
        {"abc", 0, {}},
        // A run of spaces before a word that must wrap starts no line but at
        // its last space; a run with nothing after it starts none.
        {"   cccccc", 24, {" cccccc"}},
        {"   a", 4, {" a"}},
        {"aa     ", 16, {"aa"}},
        {"      ", 16, {}},
        // A break right after a word too wide for the line ends the line;
        // "\#" is no break, so the word goes on through it.
        {"Scoreboard#100", 20, {"Scoreboard", "100"}},
        {"ccccccccc#aa bb cc", 40, {"ccccccccc", "aa bb", "cc"}},
        {"ccccccccc\\#aa bb", 40, {"ccccccccc#aa", "bb"}},
        {"aa ccccccccc#", 40, {"aa", "ccccccccc"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.text, c.width), c.lines) << c.text << " / " << c.width;
}

// A text of a million characters splits in one pass: the line table
// doubles when full (grown by a fixed number of slots, it was copied about
// n * n / 32 times: minutes here), and a run of spaces is passed once
// (measured again from each of its spaces: hours).
TEST_F(TextTest, LongTextsSplitInOnePass)
{
    const int n = 1000000;
    const std::string breaks(size_t(n), '#');
    for (int width : {-1, 200}) {
        TextLines lines;
        GR_Text_Split(breaks.c_str(), width, &lines);
        ASSERT_EQ(lines.count, n) << width;
        int wrong = 0;
        for (int i = 0; i < n; ++i) wrong += lines.starts[i] != i || lines.Line(i)[0] != 0;
        EXPECT_EQ(wrong, 0) << width;
        EXPECT_EQ(lines.capacity & (lines.capacity - 1), 0) << "the table doubled: " << lines.capacity;
        GR_Text_Lines_Free(&lines);
    }
    const std::string spaces(size_t(n), ' ');
    EXPECT_EQ(Split(spaces.c_str(), 40), std::vector<std::string>{});
    const std::vector<std::string> wrapped = Split((spaces + "abcdefgh").c_str(), 40);
    ASSERT_EQ(wrapped.size(), 1u);
    EXPECT_EQ(wrapped[0], " abcdefgh") << "from the last space of the run, the word too wide kept whole";
    EXPECT_EQ(GR_Text_Height(breaks.c_str(), 10, -1), 16 + (n - 1) * 10);
}

TEST_F(TextTest, TheScriptsTextIsNeverRewritten)
{
    char text[] = "one#two\\#three";
    const std::string before = text;
    EXPECT_EQ(Split(text, -1), (std::vector<std::string>{"one", "two#three"}));
    EXPECT_EQ(std::string(text), before);
    // A second draw of the same text breaks it the same way.
    EXPECT_EQ(Split(text, -1), (std::vector<std::string>{"one", "two#three"}));
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Text_Draw(0, 0, text, -1, -1);
    GR_D3D_Finish_Frame(false);
    EXPECT_EQ(std::string(text), before);
}

TEST_F(TextTest, AlignmentShiftsByTheLineWidthAndLineCount)
{
    int left = 0, top = 0;
    BoxCorner(20, 10, &left, &top);
    EXPECT_EQ(left, 21);
    EXPECT_EQ(top, 13);
    GR_Text_Set_Halign(kHalignCentre);
    BoxCorner(20, 10, &left, &top);
    EXPECT_EQ(left, 17);
    GR_Text_Set_Halign(kHalignRight);
    BoxCorner(20, 10, &left, &top);
    EXPECT_EQ(left, 13);
    GR_Text_Set_Halign(3);   // not an alignment: left
    EXPECT_EQ(GR_Text_Get_Halign(), kHalignLeft);
    GR_Text_Set_Valign(kValignBottom);
    BoxCorner(20, 40, &left, &top);
    EXPECT_EQ(top, 40 - 16 + 3);
    GR_Text_Set_Valign(kValignMiddle);
    BoxCorner(20, 40, &left, &top);
    EXPECT_EQ(top, 40 - 8 + 3);
}

TEST_F(TextTest, BottomAlignedLinesStartTheirCountTimesSepAbove)
{
    GR_Text_Set_Valign(kValignBottom);
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0, 1.0f);
    const std::string three = std::string(kBox) + "#" + kBox + "#" + kBox;
    GR_Text_Draw(5, 62, three.c_str(), 20, -1);   // lines at 2, 22 and 42
    EXPECT_NE(ScreenPixel(6, 5), kBlack);
    EXPECT_EQ(ScreenPixel(6, 4), kBlack);
    EXPECT_NE(ScreenPixel(6, 25), kBlack);
    EXPECT_NE(ScreenPixel(6, 45), kBlack);
    GR_D3D_Finish_Frame(false);
}

TEST_F(TextTest, GlyphsTakeTheColourAndTheCornerColours)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0, 1.0f);
    GR_SetColor(0x00FF00);
    GR_Text_Draw(0, 0, kBox, -1, -1);
    EXPECT_EQ(ScreenPixel(1, 3), 0xFF00FF00u);
    // All four corners blue: the box's pixels are blue.
    GR_Text_Draw_Color(10, 0, kBox, -1, -1, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 1.0f);
    EXPECT_EQ(ScreenPixel(11, 3), 0xFF0000FFu);
    GR_D3D_Finish_Frame(false);
}

TEST_F(TextTest, ALineLongerThanOneBatchIsDrawnWhole)
{
    std::string line(7000, 'x');
    line += std::string(kBox);   // the last glyph, far off the screen
    ASSERT_TRUE(GR_D3D_Start_Frame());
    gl::DrawLogClear();
    GR_Text_Draw(0, 0, line.c_str(), -1, -1);
    Graphics::Flush();
    uint32_t vertices = 0;
    for (int i = 0; i < gl::DrawLogCount(); ++i) vertices += gl::DrawLogEntry(i)->vertices;
    EXPECT_EQ(vertices, 6u * 7001u);
    GR_D3D_Finish_Frame(false);
}

TEST_F(TextTest, TransformedTextScalesAndTurns)
{
    ASSERT_TRUE(GR_D3D_Start_Frame());
    GR_Draw_Clear_Alpha(0, 1.0f);
    GR_Text_Draw_Transformed(10, 0, kBox, -1, -1, 2, 2, 0);   // box columns 2..11, rows 6..27
    EXPECT_NE(ScreenPixel(12, 7), kBlack);
    EXPECT_NE(ScreenPixel(20, 26), kBlack);
    EXPECT_EQ(ScreenPixel(12, 4), kBlack);
    GR_Draw_Clear_Alpha(0, 1.0f);
    // Turned counter-clockwise by 90 degrees the line runs upwards from the
    // pen and the glyph's top faces left: its rows lie along x.
    GR_Text_Draw_Transformed(40, 40, kBox, -1, -1, 1, 1, 90);
    EXPECT_NE(ScreenPixel(40 + 3, 40 - 4), kBlack);    // the box's top row
    EXPECT_NE(ScreenPixel(40 + 13, 40 - 4), kBlack);   // and its bottom row
    EXPECT_EQ(ScreenPixel(40 + 8, 40 - 4), kBlack);    // hollow inside
    EXPECT_EQ(ScreenPixel(40 - 8, 40 - 4), kBlack);
    EXPECT_EQ(ScreenPixel(45, 45), kBlack);
    GR_D3D_Finish_Frame(false);
}

TEST_F(TextTest, TheBuiltInFontCoversEveryCharacterItSpans)
{
    const CFontQL* font = GR_Text_Default_Font();
    EXPECT_EQ(font->GlyphCount(), kDebugFontGlyphs);
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->GetLast(), 137);
    EXPECT_NE(font->GetGlyph(137), nullptr);
    EXPECT_EQ(font->GetGlyph(138), nullptr);
    EXPECT_EQ(font->GetGlyph(31), nullptr);
    EXPECT_STREQ(font->GetFontName(), "debug");
    EXPECT_EQ(font->TextHeight(), 16);
    // Every glyph's rectangle lies on the texture.
    for (int c = 32; c <= 137; ++c) {
        const FontGlyph* g = font->GetGlyph(c);
        ASSERT_NE(g, nullptr);
        EXPECT_LE(g->x + g->width, kDebugFontTextureWidth);
        EXPECT_LE(g->y + g->height, kDebugFontTextureHeight);
    }
}

}  // namespace
}  // namespace gfxtest
