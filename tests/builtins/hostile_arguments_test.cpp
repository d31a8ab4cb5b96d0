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

// Sizes a script or a game file can set that once made a step scan, draw or
// move without end (a box far larger than its sprite under a precise test, a
// view billions of pixels wide over a tiled background, a contact move of a
// billion pixels), and view, box and high-score values at the ends of the
// range that gave undefined conversions.  Each call finishes with the result
// it always had for sane values.
TEST(HostileArguments, HugeBoxesViewsAndMovesFinish) {
    qmtest::TempDir dir;
    qmtest::WriteBytes(dir.File("dot.png"), qmtest::EncodePng(std::vector<uint32_t>(16, 0xFFFF0000u), 4, 4));
    const std::string project = R"({"name": "g",
      "sprites": [{"name": "spr_big", "frames": ["dot.png"], "precise": true, "transparent": true,
                   "bbox_mode": 2, "bbox": [0, 0, 2147483647, 2147483647]},
                  {"name": "spr_dot", "frames": ["dot.png"], "precise": true, "transparent": true}],
      "backgrounds": [{"name": "bg_dot", "file": "dot.png"}],
      "objects": [{"name": "obj_wall", "sprite": "spr_big"},
                  {"name": "obj_t", "sprite": "spr_dot", "events": [
        {"type": "create", "code": "
           sprite_set_bbox(spr_big, 0, 0, 2147483647, 2147483647);
           show_debug_message(\"> \" + string(place_meeting(x, y, obj_wall)) + \" \" + string(place_meeting(x + 100, y, obj_wall)));
           show_debug_message(\"> \" + string(collision_rectangle(1, 1, 2000000000, 2000000000, obj_wall, true, false) != noone));
           show_debug_message(\"> \" + string(collision_line(-5, -5, 2000000000, 2000000000, obj_wall, true, false) != noone));
           x = 1000; y = 0; move_contact_all(0, 1000000000);
           show_debug_message(\"> \" + string(x > 1000000));
           x = 1000; move_contact_solid(180, 1000000000);
           show_debug_message(\"> \" + string(x < 0));
           x = 500; y = 500; move_contact_all(90, 100);
           show_debug_message(\"> \" + string(y));
           background_index[0] = bg_dot; background_visible[0] = true;
           background_htiled[0] = true; background_vtiled[0] = true;
           view_enabled = true; view_visible[0] = true; view_wview[0] = 2147483647; view_hview[0] = 2147483647;
           view_xview[0] = -2147483648; view_yview[0] = 2147483647; view_angle[0] = power(10, 400) - power(10, 400);
           view_visible[1] = true; view_xport[1] = 2147483647; view_wport[1] = 2147483647; view_hport[1] = 20;
           view_object[1] = obj_t; view_hborder[1] = 2147483647; view_wview[1] = -2147483648;"},
        {"type": "draw", "code": "var i, n; i = power(10, 400); n = i - i;
           draw_highscore(n, n, i, i); draw_highscore(-2147483648, 2147483647, 2147483647, -2147483648);
           show_debug_message(\"> drawn \" + string(mouse_x * 0)); game_end();"}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_wall", "x": 0, "y": 0}, {"object": "obj_t", "x": 2, "y": 2}]}]})";
    std::string json = project;
    for (char& c : json) {
        if (c == '\n') c = ' ';
    }
    std::string game;
    ASSERT_EQ(qmtest::Pack(dir, json, &game).exitCode, 0);
    qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", game});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output),
              (std::vector<std::string>{"1 0", "1", "1", "1", "1", "400", "drawn 0"}))
        << run.output;
}

}  // namespace
