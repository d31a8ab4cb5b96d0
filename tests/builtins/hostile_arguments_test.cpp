// Values a careless script or a hostile file can hand over: NaN, infinities
// and the ends of the int range as alphas, scales, colours, counts and
// sprite origins.  Each is converted or checked explicitly, so the game runs
// on (the sanitizer build fails this test on any undefined conversion).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_files.h"
#include "support/test_support.h"

namespace {

TEST(HostileArguments, NaNInfinitiesAndIntEndsConvertSafely) {
    qmtest::TempDir dir;
    qmtest::WriteBytes(dir.File("dot.png"), qmtest::EncodePng(std::vector<uint32_t>(4, 0xFFFF0000u), 2, 2));
    const std::string project = R"({"name": "g",
      "sprites": [{"name": "spr_far", "frames": ["dot.png"], "origin": [2147483647, -2147483648]}],
      "objects": [{"name": "obj_t", "sprite": "spr_far", "events": [
        {"type": "create", "code": "global.inf = power(10, 400); global.nan = global.inf - global.inf;
           show_debug_message(\"> \" + string(instance_find(obj_t, -2147483648)));"},
        {"type": "draw", "code": "var i, n; i = global.inf; n = global.nan;
           draw_text_color(0, 0, \"a\", c_red, c_red, c_red, c_red, n);
           draw_text_color(0, 0, \"a\", c_red, c_red, c_red, c_red, i);
           draw_text_transformed_color(0, 0, \"a\", i, n, n, c_red, c_red, c_red, c_red, n);
           draw_text_transformed(0, 0, \"a\", n, i, n);
           draw_primitive_begin(pr_trianglelist); draw_vertex_color(0, 0, c_red, n); draw_vertex_color(0, 0, n, i);
           draw_vertex_color(n, i, c_red, 1); draw_primitive_end();
           draw_sprite_ext(spr_far, 0, n, i, n, i, n, n, n); draw_self();
           draw_set_circle_precision(n); draw_circle(n, n, i, 0); draw_line_width(0, 0, n, n, i);
           draw_healthbar(0, 0, n, i, n, c_red, c_red, c_red, n, 1, 1); draw_set_circle_precision(i);
           draw_roundrect(n, n, i, i, 0); draw_arrow(0, 0, n, i, n); draw_button(n, n, i, i, 1);
           draw_rectangle_color(n, n, i, i, n, i, n, i, 0); draw_point_color(n, i, n);
           show_debug_message(\"> drawn\"); game_end();"}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_t"}]}]})";
    std::string game;
    std::string json = project;
    for (char& c : json) {
        if (c == '\n') c = ' ';
    }
    ASSERT_EQ(qmtest::Pack(dir, json, &game).exitCode, 0);
    qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", game});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"-4", "drawn"})) << run.output;
}

}  // namespace
