// A game made by quillpack that uses tiles, surfaces, the colour built-ins
// and a room transition: what it prints, the surface and screen it saves as
// BMP files, and the frames the transition presents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bmp_files.h"
#include "support/png_files.h"
#include "support/test_support.h"

namespace {

// Drawn over the tile of depth 100 and under the tile of depth -100.
constexpr const char* kDraw = "draw_rectangle_color(8, 8, 23, 23, c_blue, c_blue, c_blue, c_blue, false);"
                              "if (!done) { done = true;"
                              "  s = surface_create(64, 32); p(s); p(surface_create(0, 10));"
                              "  surface_set_target(s); draw_clear(255); p(surface_getpixel(s, 5, 5));"
                              "  draw_set_color(c_blue); draw_rectangle(0, 0, 0, 0, false); surface_reset_target();"
                              "  p(surface_getpixel(s, 0, 0)); surface_save(s, 'surf.bmp'); surface_free(s);"
                              "  p(surface_exists(s)); }";

constexpr const char* kCreate = "done = false; n = 0;"
                                "t = tile_add(bg_yellow, 0, 0, 8, 8, 20, 8, -100);"
                                "p(tile_get_blend(t)); p(tile_get_alpha(t)); p(tile_get_visible(t));"
                                "p(tile_get_depth(t)); p(tile_get_x(12345)); p(tile_add(99, 0, 0, 1, 1, 0, 0, 0));"
                                "p(make_color(256, 0, 0)); p(color_get_red(-1)); p(merge_color(0, 16777215, 0.5));"
                                "screen_save(''); p(transition_define(3, 'p')); p(transition_define(4, 'nope'));";

// A display reset waits for the next frame and takes every surface with it.
constexpr const char* kStep = "n += 1; if (n == 2) { screen_save('room.bmp'); p(draw_getpixel(21, 10));"
                              "k = surface_create(8, 8); display_reset(0, 0); p(surface_exists(k)); }"
                              "if (n == 3) { p(surface_exists(k)); transition_kind = 1; room_goto(rm_b); }";

std::string Project(const qmtest::TempDir& dir, bool precompile)
{
    qmtest::WriteBytes(dir.File("green.png"), qmtest::EncodePng(std::vector<uint32_t>(64, 0xFF00FF00u), 8, 8));
    qmtest::WriteBytes(dir.File("yellow.png"), qmtest::EncodePng(std::vector<uint32_t>(64, 0xFFFFFF00u), 8, 8));
    return std::string(R"({"name": "surfacegame", "precompile": )") + (precompile ? "true" : "false") +
           R"(, "options": {"display_errors": false},
        "backgrounds": [{"name": "bg_green", "file": ")" + dir.File("green.png") + R"("},
                        {"name": "bg_yellow", "file": ")" + dir.File("yellow.png") + R"("}],
        "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"}],
        "objects": [{"name": "obj", "events": [{"type": "create", "code": ")" + kCreate + R"("},
                                               {"type": "step", "code": ")" + kStep + R"("},
                                               {"type": "draw", "code": ")" + kDraw + R"("}]},
                    {"name": "obj_b", "events": [{"type": "create", "code": "p('in b'); p(transition_kind); game_end();"}]}],
        "rooms": [{"name": "rm_a", "width": 64, "height": 48, "speed": 9999, "colour": 255,
                   "instances": [{"object": "obj"}],
                   "tiles": [{"background": 0, "x": 0, "y": 0, "left": 0, "top": 0, "width": 16, "height": 16,
                              "depth": 100}]},
                  {"name": "rm_b", "width": 64, "height": 48, "speed": 9999, "colour": 16711680,
                   "instances": [{"object": "obj_b"}]}]})";
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class SurfaceGame : public testing::TestWithParam<bool> {};

TEST_P(SurfaceGame, TilesSurfacesColoursAndATransition)
{
    qmtest::TempDir project;
    qmtest::TempDir data;
    qmtest::EnvironmentGuard environment;
    environment.Set("XDG_DATA_HOME", data.Path().c_str());
    const qmtest::RunResult run = qmtest::PackAndRun(Project(project, GetParam()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> expected = {
        "16777215", "1", "1", "-100", "0", "-1",     // a new tile; a missing tile; a missing background
        "256", "-1", "8421504",                       // colours
        "1", "0",                                     // a transition defined by a script, one by no script
        "0", "-1", "255", "16711680", "0",           // surface 0; refused size; pixels; freed
        "65535",                                      // the tile of depth -100 over the instance
        "1", "0",                                     // a surface before and after a display reset
        "in b", "1",
    };
    EXPECT_EQ(qmtest::GameLines(run.output), expected) << run.output;
    for (const char* message : {"Tile does not exist.", "Background does not exist.", "Invalid surface dimensions",
                                "Trying to save screen to empty image file name."}) {
        EXPECT_NE(run.output.find(message), std::string::npos) << message;
    }
    // 80 steps: 81 frames from t = 0 to t = 1.
    EXPECT_EQ(Count(run.output, "TF: 2.4\n"), 81u);

    const qmtest::BmpImage surface = qmtest::ReadBmp(data.File("surfacegame/surf.bmp"));
    ASSERT_EQ(surface.width, 64);
    ASSERT_EQ(surface.height, 32);
    EXPECT_EQ(surface.At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(surface.At(1, 0), 0xFFFF0000u);

    const qmtest::BmpImage room = qmtest::ReadBmp(data.File("surfacegame/room.bmp"));
    ASSERT_EQ(room.width, 64);
    EXPECT_EQ(room.At(2, 2), 0xFF00FF00u);     // the deep tile
    EXPECT_EQ(room.At(10, 10), 0xFF0000FFu);   // the instance over it
    EXPECT_EQ(room.At(21, 10), 0xFFFFFF00u);   // the added tile over the instance
    EXPECT_EQ(room.At(40, 40), 0xFFFF0000u);   // the room's colour
}

INSTANTIATE_TEST_SUITE_P(SourceAndPrecompiled, SurfaceGame, testing::Bool());

}  // namespace
