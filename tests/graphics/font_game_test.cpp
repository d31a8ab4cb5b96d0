// A game made by quillpack with a font rendered from a TrueType file: the
// game measures text with it (compared with FreeType's own metrics), draws
// with it, falls back to the built-in font for an unknown index, and saves
// the screen, which is read back.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "support/bmp_files.h"
#include "support/test_support.h"

namespace {

// A fixed path to a system font; the test is skipped when it cannot be opened.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kPointSize = 24;

// The pixel sizes that the game's measuring functions are expected to report.
struct Metrics {
    int advanceM = 0, advanceH = 0, lineHeight = 0;
};

// What the writer's rendering gives: 26.6 advances and ascender - descender
// at 96 dots per inch.
bool FreeTypeMetrics(Metrics* out)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    bool ok = FT_New_Face(library, kFontFile, 0, &face) == 0 &&
              FT_Set_Char_Size(face, 0, FT_F26Dot6(kPointSize) << 6, 96, 96) == 0;
    if (ok) {
        // The descender is negative, so the difference is the full line; shifting right by 6 turns
        // 26.6 into whole pixels.
        out->lineHeight = int((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
        ok = FT_Load_Char(face, 'M', FT_LOAD_RENDER) == 0;
        out->advanceM = int(face->glyph->advance.x >> 6);
        // The H glyph is loaded only if the M glyph loaded.
        ok = ok && FT_Load_Char(face, 'H', FT_LOAD_RENDER) == 0;
        out->advanceH = int(face->glyph->advance.x >> 6);
    }
    // The face is freed only if it was created; the library is freed whenever its init succeeded.
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

// Only the text after each '> ' marker up to the newline is collected, which separates the game's
// debug lines from its other output.
std::vector<std::string> GameLines(const std::string& output)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = output.find("> ", at)) != std::string::npos) {
        const size_t end = output.find('\n', at);
        lines.push_back(output.substr(at + 2, end - at - 2));
        // With no newline after the last marker, end is npos, so substr takes the rest and the
        // next find from npos ends the loop.
        at = end;
    }
    return lines;
}

TEST(FontGameTest, AGameMeasuresAndDrawsWithItsTrueTypeFont)
{
    Metrics m;
    if (!FreeTypeMetrics(&m)) GTEST_SKIP() << kFontFile << " is not installed";
    // Font 99 does not exist, so the second measurement falls back to the built-in font.
    const std::string code =
        "draw_rectangle_color(0, 0, 639, 479, c_black, c_black, c_black, c_black, false);"
        "draw_set_font(fnt_big);"
        "show_debug_message('> ' + string(string_width('M')) + ' ' + string(string_width('MHM#H')) + ' ' +"
        " string(string_height('M#M')));"
        "draw_text_color(10, 10, 'H', c_white, c_white, c_white, c_white, 1);"
        "screen_save('font.bmp');"
        "draw_set_font(99);"
        "show_debug_message('> ' + string(string_width('MM')));"
        "game_end();";
    // The code is spliced into a JSON string unescaped, so it may hold no double quotes and uses
    // single-quoted strings instead.
    std::string json = R"({"name": "fontgame", "fonts": [{"name": "fnt_big", "ttf": ")" + std::string(kFontFile) +
                       R"(", "size": 24, "first": 32, "last": 127}], "objects": [{"name": "obj", "events": [{"type": "step", "code": ")" +
                       code + R"("}]}], "rooms": [{"name": "rm", "instances": [{"object": "obj"}]}]})";
    qmtest::TempDir data;
    // The variable redirects the game's save folder into the temporary directory, so font.bmp is
    // written under data/fontgame.
    setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    const qmtest::RunResult run = qmtest::PackAndRun(json);
    unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // '#' breaks a line: 'MHM#H' measures as its wider line MHM, 2 * advanceM + advanceH, and
    // 'M#M' is two lines high.
    const std::vector<std::string> expected = {
        std::to_string(m.advanceM) + " " + std::to_string(2 * m.advanceM + m.advanceH) + " " +
            std::to_string(2 * m.lineHeight),
        "16",   // the built-in font: 8 a character
    };
    EXPECT_EQ(GameLines(run.output), expected) << run.output;

    const qmtest::BmpImage shot = qmtest::ReadBmp(data.File("fontgame/font.bmp"));
    ASSERT_GT(shot.width, 0) << run.output;
    const int width = shot.width, height = shot.height;
    const uint32_t* pixels = shot.pixels.data();
    // The H lies within its advance and line; its strokes are white.
    int white = 0, outside = 0;
    // Only the top-left 80 x 80 corner is scanned; the H's box spans advanceH columns and
    // lineHeight rows from (10, 10).
    for (int y = 0; y < height && y < 80; ++y) {
        for (int x = 0; x < width && x < 80; ++x) {
            const bool lit = (pixels[size_t(y) * width + x] & 0xFFFFFFu) == 0xFFFFFFu;
            const bool inside = x >= 10 && x < 10 + m.advanceH && y >= 10 && y < 10 + m.lineHeight;
            white += lit && inside;
            outside += lit && !inside;
        }
    }
    // The threshold works out to lineHeight white pixels inside the box.
    EXPECT_GT(white, 2 * m.lineHeight / 2);
    EXPECT_EQ(outside, 0);
}

TEST(FontGameTest, TheWriterReportsBadFontDescriptions)
{
    const struct {
        const char* font;
        const char* message;
    } cases[] = {
        {R"({"name": "f", "size": 12})", "$.fonts[0].ttf: missing"},
        {R"({"name": "f", "ttf": "no-such-font.ttf"})", "$.fonts[0].ttf: cannot read the font file"},
        {R"({"name": "f", "ttf": "x.ttf", "first": 300})", "$.fonts[0].first"},
        {R"({"name": "f", "ttf": "x.ttf", "first": 100, "last": 50})", "$.fonts[0].last"},
        {R"({"name": "f", "ttf": "x.ttf", "size": 0})", "$.fonts[0].size"},
        {R"({"name": "f", "ttf": "x.ttf", "colour": 1})", "$.fonts[0]"},
    };
    for (const auto& c : cases) {
        qmtest::TempDir dir;
        std::string game;
        // Each font stands alone in a game with neither objects nor rooms; packing must exit with
        // 1 and name the JSON path of the faulty field.
        const std::string json = std::string(R"({"name": "bad", "fonts": [)") + c.font + "]}";
        const qmtest::RunResult run = qmtest::Pack(dir, json, &game);
        EXPECT_EQ(run.exitCode, 1) << c.font << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.font << "\n" << run.output;
    }
}

}  // namespace
