// A game made by quillpack draws with the drawing built-ins while a frame is
// open, saves the screen with screen_save and ends; the BMP in its save
// folder is read back and checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "foundation/memory_manager.h"
#include "graphics/screen_save.h"
#include "support/bmp_files.h"
#include "support/test_support.h"

namespace {

// Drawn in the draw event, after the room has drawn its background colour.
constexpr const char* kDrawCode =
    "draw_rectangle_color(0, 0, 639, 479, c_black, c_black, c_black, c_black, false);"
    "draw_rectangle_color(10, 20, 29, 39, c_red, c_red, c_red, c_red, false);"
    "draw_set_circle_precision(64);"
    "draw_circle_color(100, 100, 20, c_lime, c_lime, false);"
    "draw_text_color(200, 50, \"QM#OK\", c_white, c_white, c_white, c_white, 1);"
    "screen_save(\"shot.bmp\");"
    "screen_save_part(\"part.bmp\", 5, 15, 10, 10);"
    "game_end();";

// Builds the project JSON: one object whose draw event runs kDrawCode in one 640 x 480 room, with
// precompile set from the argument.
std::string Project(bool precompile)
{
    return std::string(R"({"name": "drawgame", "precompile": )") + (precompile ? "true" : "false") +
           R"(, "objects": [{"name": "obj_draw", "events": [{"type": "draw", "code": ")" + qmtest::JsonEscape(kDrawCode) +
           R"("}]}], "rooms": [{"name": "rm", "width": 640, "height": 480, "instances": [{"object": "obj_draw"}]}]})";
}

// The parameter is the precompile flag; testing::Bool runs the game from source and precompiled.
class DrawGameTest : public testing::TestWithParam<bool> {};

TEST_P(DrawGameTest, StepDrawsAndTheScreenshotShowsIt)
{
    qmtest::TempDir data;
    // The save folder is placed in the temporary directory and the variable is unset after the
    // run, so later tests do not inherit it.
    setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    const qmtest::RunResult run = qmtest::PackAndRun(Project(GetParam()));
    unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const qmtest::BmpImage shot = qmtest::ReadBmp(data.File("drawgame/shot.bmp"));
    ASSERT_EQ(shot.width, 640) << run.output;
    ASSERT_EQ(shot.height, 480);
    // draw_rectangle_color covers both corners, so the square is x 10 to 29 and y 20 to 39.
    EXPECT_EQ(shot.At(10, 20), 0xFFFF0000u);    // the red square's corners
    EXPECT_EQ(shot.At(29, 39), 0xFFFF0000u);
    EXPECT_EQ(shot.At(30, 39), 0xFF000000u);
    EXPECT_EQ(shot.At(9, 20), 0xFF000000u);
    // A radius-20 circle round (100, 100) reaches y 80, so y 82 is inside it and y 77 is outside.
    EXPECT_EQ(shot.At(100, 100), 0xFF00FF00u);  // the circle's centre and rim
    EXPECT_EQ(shot.At(100, 82), 0xFF00FF00u);
    EXPECT_EQ(shot.At(100, 77), 0xFF000000u);
    int white = 0;                              // the text's two lines
    // The '#' in "QM#OK" breaks the text into two lines, so white pixels are counted over a 16 x
    // 32 box from (200, 50).
    for (int y = 50; y < 82; ++y) {
        for (int x = 200; x < 216; ++x) white += shot.At(x, y) == 0xFFFFFFFFu;
    }
    EXPECT_GT(white, 20);
    EXPECT_EQ(shot.At(199, 60), 0xFF000000u);
    EXPECT_EQ(shot.At(200, 49), 0xFF000000u);

    const qmtest::BmpImage part = qmtest::ReadBmp(data.File("drawgame/part.bmp"));
    ASSERT_EQ(part.width, 10);
    ASSERT_EQ(part.height, 10);
    // The part starts at (5, 15), so part (4, 4) is screen (9, 19) and part (5, 5) is screen (10,
    // 20), the red square's corner.
    EXPECT_EQ(part.At(4, 4), 0xFF000000u);      // (9, 19)
    EXPECT_EQ(part.At(5, 5), 0xFFFF0000u);      // (10, 20)
}

INSTANTIATE_TEST_SUITE_P(SourceAndPrecompiled, DrawGameTest, testing::Bool());

// A 4 x 4 PNG file of one colour (0xAARRGGBB).
void WriteSquare(const std::string& path, uint32_t colour)
{
    const std::vector<uint32_t> pixels(16, colour);
    int size = 0;
    // The encoded bytes are copied into the file and then released with MemoryManager::Free;
    // ASSERT_NE returns from this void function when encoding fails.
    uint8_t* png = PNG_Encode(pixels.data(), 4, 4, &size);
    ASSERT_NE(png, nullptr);
    qmtest::WriteBytes(path, std::vector<uint8_t>(png, png + size));
    MemoryManager::Free(png);
}

// Frames red, green, blue; the instance shows frame 2.7 at (40, 0).
TEST(DrawGameSprites, FramesFollowTheArgumentRulesAndTexturesMapIntoTheFrame)
{
    qmtest::TempDir project;
    WriteSquare(project.File("red.png"), 0xFFFF0000u);
    WriteSquare(project.File("green.png"), 0xFF00FF00u);
    WriteSquare(project.File("blue.png"), 0xFF0000FFu);
    const std::string code =
        "image_speed = 0; image_index = 2.7;"
        "draw_sprite(spr, -1, 0, 0);"          // the instance's frame, rounded down: blue
        "draw_sprite(spr, 4.9, 10, 0);"        // frame 4, wrapped: green
        "draw_sprite(0.9, 0, 20, 0);"          // sprite index truncated: red
        "draw_self();"
        "var t; t = sprite_get_texture(spr, -0.4);"   // frame 0, rounded to the nearest
        "draw_primitive_begin_texture(5, t);"
        "draw_vertex_texture_color(30, 10, 0, 0, c_white, 1); draw_vertex_texture_color(34, 10, 1, 0, c_white, 1);"
        "draw_vertex_texture_color(30, 14, 0, 1, c_white, 1); draw_vertex_texture_color(34, 14, 1, 1, c_white, 1);"
        "draw_primitive_end();"
        "draw_sprite(7, 0, 0, 0);"             // reported, nothing drawn
        "screen_save('sprites.bmp'); game_end();";
    // Three single-colour frames make sprite spr; the instance sits at (40, 0) in a black room;
    // display_errors is off, and the last check still finds the missing-sprite message in the
    // run's output.
    const std::string json = R"({"name": "spritegame", "sprites": [{"name": "spr", "frames": [")" + project.File("red.png") +
                             R"(", ")" + project.File("green.png") + R"(", ")" + project.File("blue.png") + R"("]}],
        "objects": [{"name": "obj", "sprite": "spr", "events": [{"type": "draw", "code": ")" + qmtest::JsonEscape(code) +
                             R"("}]}], "options": {"display_errors": false},
        "rooms": [{"name": "rm", "colour": 0, "instances": [{"object": "obj", "x": 40, "y": 0}]}]})";
    qmtest::TempDir data;
    setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    const qmtest::RunResult run = qmtest::PackAndRun(json);
    unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const qmtest::BmpImage shot = qmtest::ReadBmp(data.File("spritegame/sprites.bmp"));
    // Wider than 44, so every x read below lies inside the image.
    ASSERT_GT(shot.width, 44) << run.output;
    EXPECT_EQ(shot.At(1, 1), 0xFF0000FFu);
    EXPECT_EQ(shot.At(11, 1), 0xFF00FF00u);
    EXPECT_EQ(shot.At(21, 1), 0xFFFF0000u);
    // draw_self shows frame 2.7 at the instance's (40, 0), which rounds down to frame 2, blue.
    EXPECT_EQ(shot.At(41, 1), 0xFF0000FFu);
    // The textured quad from (30, 10) to (34, 14) samples frame 0, so its inside is red.
    EXPECT_EQ(shot.At(32, 12), 0xFFFF0000u);
    EXPECT_NE(run.output.find("Trying to draw non-existing sprite."), std::string::npos) << run.output;
}

}  // namespace
