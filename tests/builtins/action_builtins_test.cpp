// The action built-ins, run end to end: each case is QSL in the create event
// of obj_main (at 100, 50 in room r0), packed by quillpack into a game with a
// 16x16 white box sprite, and run by the runtime.  The code prints through
// p(value), a script that writes "> " and the value; reported errors are
// looked for in the output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "builtins/media_families.h"
#include "graphics/graphics.h"
#include "script/function_table.h"
#include "support/builtin_call.h"
#include "support/bmp_files.h"
#include "support/png_files.h"
#include "support/test_support.h"
#include "world/main_loop.h"
#include "world/main_window.h"

namespace {

// Side of the box sprite and of each wide.png frame. The drawing test depends on it: lives drawn
// from x 200 at 16-pixel steps land at 200, 216 and 232.
constexpr int kBox = 16;

// obj_main runs `create` at its creation and `draw` in its draw event.
std::string Project(const std::string& create, const std::string& draw = "") {
    // The draw event is left out entirely when draw is empty. Its leading comma joins it to the
    // event list, and JsonEscape keeps quotes in the QSL from ending the JSON string.
    std::string drawEvent = draw.empty() ? "" : R"(, {"type": "draw", "code": ")" + qmtest::JsonEscape(draw) + R"("})";
    // Other events 6 and 9 print the lines the score case expects. obj_r1 prints its room and the
    // room-order answers, then ends the game. Because r1 is the last of two rooms, those answers
    // are 1 and 0, which is why the room cases end with "in room 1", "1", "0".
    return R"({"name": "actions",
      "sprites": [{"name": "spr_box", "frames": ["box.png"], "origin": [0, 0]}],
      "paths": [{"name": "pth_line", "closed": false, "points": [[0, 0], [100, 0]]}],
      "timelines": [{"name": "tl_x", "moments": [{"step": 100, "code": "p('moment');"}]}],
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"},
                  {"name": "scr_sum", "code": "return argument0 + argument1 + argument2 + argument3 + argument4;"},
                  {"name": "scr_join", "code": "return argument0 + '-' + argument1;"},
                  {"name": "scr_pair", "code": "return string(argument0) + ' ' + string(argument4);"},
                  {"name": "particles", "code":
                   "var n, i; n = 0; for (i = 0; i < 16; i += 1) n += part_particles_count(i); return n;"}],
      "objects": [
        {"name": "obj_main", "events": [
          {"type": "create", "code": ")" +
           qmtest::JsonEscape(create) + R"("},
          {"type": "other", "number": 6, "code": "p('no more lives');"},
          {"type": "other", "number": 9, "code": "p('no more health');"})" +
           drawEvent + R"(]},
        {"name": "obj_box", "sprite": "spr_box", "solid": true},
        {"name": "obj_soft", "sprite": "spr_box"},
        {"name": "obj_far"},
        {"name": "obj_logger", "events": [
          {"type": "create", "code": "p('create ' + string(x) + ' ' + string(speed) + ' ' + string(direction));"},
          {"type": "destroy", "code": "p('destroy');"}]},
        {"name": "obj_base", "events": [{"type": "create", "code": "p('base');"}]},
        {"name": "obj_kid", "parent": "obj_base", "events": [
          {"type": "create", "code": "p('kid'); action_inherited();"}]},
        {"name": "obj_r1", "events": [{"type": "create", "code":
          "p('in room ' + string(room)); p(action_if_previous_room()); p(action_if_next_room()); game_end();"}]}],
      "rooms": [{"name": "r0", "speed": 30, "width": 320, "height": 240, "colour": 0,
                 "instances": [{"object": "obj_main", "x": 100, "y": 50}]},
                {"name": "r1", "instances": [{"object": "obj_r1"}]}]})";
}

// A project folder with the box (16x16 white) and a wide image (32x16, two
// 16x16 frames).
void WriteImages(const qmtest::TempDir& dir) {
    // Opaque white (0xFFFFFFFF), which the drawing test reads back as 0xFFFFFF where the sprite
    // lies.
    qmtest::WriteBytes(dir.File("box.png"),
                       qmtest::EncodePng(std::vector<uint32_t>(kBox * kBox, 0xFFFFFFFFu), kBox, kBox));
    // 32x16 holds two 16x16 frames, so replacing spr_box from it with 2 frames gives image_number
    // 2 and sprite_width 16.
    qmtest::WriteBytes(dir.File("wide.png"),
                       qmtest::EncodePng(std::vector<uint32_t>(2 * kBox * kBox, 0xFF00FF00u), 2 * kBox, kBox));
}

// Writes both images, packs the JSON and runs the packed game in a separate runtime process.
qmtest::RunResult RunProject(const qmtest::TempDir& dir, const std::string& json) {
    WriteImages(dir);
    std::string game;
    qmtest::RunResult packed = qmtest::Pack(dir, json, &game);
    // On a failed pack the pack's own result is returned, so the caller's checks report the
    // quillpack output instead of running a game that was never written.
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    if (packed.exitCode != 0) return packed;
    // The game's files are looked for beside the game (the program folder).
    return qmtest::Run({qmtest::RuntimePath(), "-game", game});
}

// One end-to-end case. name becomes the test's name, so it must be a valid identifier.
struct ActionCase {
    const char* name;
    const char* code;
    // Printed lines, compared whole and in order: one extra or missing p() call fails the case.
    std::vector<std::string> expected;
    // Searched for anywhere in the output, in any order.
    std::vector<std::string> messages;  // reported errors the output must hold
};

void RunCase(const ActionCase& c) {
    qmtest::TempDir dir;
    // A folder named like an image. The resources case replaces spr_box from it and still prints a
    // width of 16, so a path that exists but is no file is refused.
    mkdir(dir.File("folder.png").c_str(), 0700);
    qmtest::RunResult run = RunProject(dir, Project(c.code));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // GameLines keeps the lines the game printed through p(), so runtime logging does not break
    // the comparison.
    EXPECT_EQ(qmtest::GameLines(run.output), c.expected) << run.output;
    for (const std::string& message : c.messages)
        EXPECT_NE(run.output.find(message), std::string::npos) << message << "\n" << run.output;
}

// ---- motion, objects, sprites, sounds, rooms, timing, the game ----------------------

const ActionCase kFirstHalf[] = {
    {"move_reads_a_keypad",
     "action_move('000010000', 4); p(speed); p(direction); hspeed = 3; action_move('000000000', 9); p(speed);"
     "action_move('11', 4); p(speed); action_move(5, 4); action_move('001000000', 2); p(speed); p(direction);"
     "action_set_relative(1); action_move('000000010', 1); p(speed); p(direction); game_end();",
     {"0", "0", "3", "3", "2", "315", "3", "90"},
     {"Wrong argument to action_move()."}},
    {"speeds_gravity_and_friction_add_when_relative",
     "hspeed = 3; action_set_hspeed(2); p(hspeed); hspeed = 3; action_set_relative(1); action_set_hspeed(2); p(hspeed);"
     "action_set_vspeed(-1); p(vspeed); action_set_friction(0.5); action_set_friction(0.25); p(friction);"
     "action_set_gravity(270, 1); action_set_gravity(0, 1); p(gravity); p(gravity_direction);"
     "action_set_relative(0); action_set_motion(90, 2); p(vspeed); action_set_relative(1); action_set_motion(0, 2);"
     "p(hspeed); p(vspeed); game_end();",
     {"2", "5", "-1", "0.75", "2", "540", "-2", "2", "-2"},
     {}},
    {"positions_are_relative_to_the_instance",
     "action_move_to(10, 20); p(x); p(y); action_set_relative(1); action_move_to(5, 5); p(x); p(y);"
     "action_move_start(); p(x); p(y); action_move_point(20, 0, 4); p(hspeed); p(vspeed); action_reverse_xdir();"
     "p(hspeed); vspeed = 2; action_reverse_ydir(); p(vspeed); action_set_relative(0); action_snap(32, 32); p(x); p(y);"
     "hspeed = -1; vspeed = 1; x = -5; y = 245; action_wrap(0); p(x); p(y); action_wrap(2); p(y); game_end();",
     {"10", "20", "15", "25", "100", "50", "4", "0", "-4", "-2", "96", "64", "315", "245", "5"},
     {}},
    {"paths_start_end_and_move_relative",
     "action_path(pth_line, 2, 0, 1); p(path_index == pth_line); p(path_speed); action_path_position(0.25);"
     "action_set_relative(1); action_path_position(0.25); p(path_position); action_path_speed(1); p(path_speed);"
     "action_path_end(); p(path_index); p(path_speed); game_end();",
     {"1", "2", "0.50", "3", "-1", "0"},
     {}},
    {"objects_are_created_moved_and_destroyed",
     "action_create_object(obj_logger, 10, 20); action_set_relative(1); action_create_object(obj_logger, 1, 2);"
     "action_create_object_motion(obj_logger, 0, 0, 3, 90); action_set_relative(0); action_create_object(99.4, 0, 0);"
     "action_create_object_random(-1, 77, obj_logger, 99, 7, 0); action_create_object_random(-1, 77, 88, 99, 0, 0);"
     "p(instance_number(obj_logger)); k = instance_find(obj_logger, 0); with (k) { action_kill_object();"
     "action_kill_object(); } l = instance_find(obj_logger, 1); with (l) action_change_object(obj_far, 1);"
     "p(l.object_index == obj_far); instance_create(200, 200, obj_box); action_set_relative(1);"
     "action_kill_position(105, 155); p(instance_number(obj_box)); game_end();",
     {"create 10 0 0", "create 101 0 0", "create 100 3 90", "create 7 0 0", "4", "destroy", "destroy", "1", "0"},
     {"Creating instance for non-existing object: 99"}},
    {"sprites_transform_and_tint",
     "action_sprite_transform(1, 1, 0, 3); p(image_xscale); p(image_yscale); action_sprite_transform(2, 3, 45, 0);"
     "p(image_xscale); p(image_yscale); p(image_angle); action_set_sprite(spr_box, 0.5); p(sprite_index == spr_box);"
     "p(image_xscale); action_set_sprite(spr_box, 0); p(image_xscale); image_index = 0.5;"
     "action_sprite_set(spr_box, -1, 0.25); p(image_index); p(image_speed); action_sprite_set(spr_box, 0, 1);"
     "p(image_index); action_sprite_color(255, 0.5); p(image_blend); p(image_alpha); game_end();",
     {"-1", "-1", "2", "3", "45", "1", "0.50", "0.50", "0.50", "0.25", "0", "255", "0.50"},
     {}},
    {"sounds_that_do_not_exist_are_reported",
     "action_sound(99, 0); action_end_sound(99); p(action_if_sound(99)); game_end();",
     {"0"},
     {"Trying to play non-existing sound.", "Trying to stop non-existing sound."}},
    {"rooms_follow_the_room_order",
     "p(action_if_previous_room()); p(action_if_next_room()); action_next_room(0); p('still here');",
     {"0", "1", "still here", "in room 1", "1", "0"},
     {}},
    {"another_room_goes_there",
     "action_another_room(r1, 0);",
     {"in room 1", "1", "0"},
     {}},
    {"a_room_change_takes_its_transition_kind",
     "action_another_room(r1, 4); p(transition_kind);",
     {"4", "in room 1", "1", "0"},
     {}},
    {"alarms_and_timelines",
     "alarm[0] = -1; action_set_relative(1); action_set_alarm(10, 0); p(alarm[0]); alarm[1] = 5;"
     "action_set_alarm(10, 1); p(alarm[1]); action_set_alarm(3, 12); action_set_relative(0);"
     "action_timeline_set(tl_x, 2.6, 0, 1); p(timeline_index == tl_x); p(timeline_position); p(timeline_running);"
     "p(timeline_loop); action_timeline_set(tl_x, 2, 1, 0); p(timeline_running); p(timeline_loop);"
     "action_timeline_start(); p(timeline_running); action_timeline_pause(); p(timeline_running);"
     "action_set_timeline(tl_x, 4); p(timeline_position); p(timeline_running); action_set_relative(1);"
     "action_set_timeline_position(2); p(timeline_position); action_set_timeline_speed(1); p(timeline_speed);"
     "action_timeline_stop(); p(timeline_position); p(timeline_running); action_sleep(1, 1); game_end();",
     {"10", "15", "1", "3", "1", "1", "0", "0", "1", "0", "4", "1", "6", "2", "0", "0"},
     {}},
    {"messages_and_the_game",
     "p(action_message(2)); p(action_message('')); p(action_message('hello there')); action_show_info();"
     "action_show_video('none.mp4', 1, 0); action_load_game('missing.sav'); p('loaded nothing'); action_end_game();",
     {"1", "1", "1", "loaded nothing"},
     {"2.000000e+00", "hello there"}},
    {"resources_are_replaced_from_existing_files",
     "action_replace_sprite(99, 'wide.png', 2); action_replace_sprite(spr_box, 'nothing.png', 2);"
     "action_replace_sprite(spr_box, 'folder.png', 2); a = instance_create(0, 0, obj_soft); p(a.sprite_width);"
     "action_replace_sprite(spr_box, 'wide.png', 2); p(a.sprite_width); p(a.image_number); p(a.sprite_xoffset);"
     "action_replace_background(0, 'wide.png'); action_replace_sound(0, 'wide.png'); game_end();",
     {"16", "16", "2", "0"},
     {"Trying to replace non-existing resource.", "File does not exist."}},
    {"inherited_runs_the_parent_event",
     "instance_create(0, 0, obj_kid); action_set_relative(0.6); p(argument_relative); action_set_relative(0.4);"
     "p(argument_relative); game_end();",
     {"kid", "base", "1", "0"},
     {}},
};

// Runs each kFirstHalf case as its own test, named after the case.
class ActionFirstHalf : public testing::TestWithParam<ActionCase> {};
TEST_P(ActionFirstHalf, PrintsTheExpectedLines) { RunCase(GetParam()); }
// The name lambda takes the case's name field, so a failure names the case rather than an index.
INSTANTIATE_TEST_SUITE_P(Actions, ActionFirstHalf, testing::ValuesIn(kFirstHalf),
                         [](const auto& info) { return std::string(info.param.name); });

// A box as wide as the room leaves move_random no room to choose: it stays at
// the start of its span (a random integer below 0 does not exist).  Where
// every place is blocked the instance stays after its tries.
TEST(ActionMoveRandom, AFullWidthBoxOrABlockedRoomKeepsItsPlace) {
    // 16 x 20.0625 = 321 pixels, one more than the 320-pixel room, so no x is left and a stays at
    // 0. y stays within 0..224, that is 240 minus 16. w, scaled 25 by 20, covers 400x320 of solid
    // box over the whole room, so every place b tries collides and b keeps 50, 60.
    RunCase({"move_random",
             "a = instance_create(0, 100, obj_soft); a.image_xscale = 20.0625;"
             "repeat (20) with (a) action_move_random(0, 0); p(a.x); p(a.y >= 0 && a.y <= 224);"
             "b = instance_create(50, 60, obj_box); w = instance_create(0, 0, obj_box); w.image_xscale = 25;"
             "w.image_yscale = 20; with (b) action_move_random(1, 1); p(b.x); p(b.y); game_end();",
             {"0", "1", "50", "60"},
             {}});
}

// ---- questions, code, score, drawing, particles, the rest -----------------------------

const ActionCase kSecondHalf[] = {
    {"if_variable_compares_like_kinds",
     "p(action_if_variable('apple', 'apples', 1)); p(action_if_variable('b', 'a', 2));"
     "p(action_if_variable('a', 'a', 0)); p(action_if_variable(2, 3, 3)); p(action_if_variable(3, 3, 4));"
     "p(action_if_variable(4, 5, 4)); p(action_if_variable(1, 'a', 0)); game_end();",
     {"1", "1", "1", "1", "1", "0", "0"},
     {"Cannot compare arguments."}},
    {"place_and_count_questions",
     "b = instance_create(100, 100, obj_box); instance_create(120, 100, obj_box); s = instance_create(140, 100, obj_soft);"
     "p(action_if_number(obj_box, 2, 0)); p(action_if_number(obj_box, 3, 1)); p(action_if_number(obj_box, 1, 2));"
     "with (b) { p(action_if_object(obj_box, 110, 100)); p(action_if_object(obj_box, 200, 200));"
     "p(action_if_empty(100, 140, 0)); p(action_if_empty(138, 100, 0)); p(action_if_empty(138, 100, 1));"
     "p(action_if_collision(138, 100, 1)); action_set_relative(1); p(action_if_empty(10, 0, 0)); } game_end();",
     {"1", "1", "1", "1", "0", "1", "1", "0", "1", "0"},
     {}},
    {"dice_alignment_mouse_and_plain_values",
     "p(action_if_dice(1)); p(action_if_dice(0.5)); p(action_if(5)); p(action_if('text')); x = 64.0004;"
     "p(action_if_aligned(32, 0)); x = 64.01; p(action_if_aligned(32, 0)); p(action_if_aligned(0, 0));"
     "p(action_if_mouse(0)); p(action_if_mouse(1)); n = 0; repeat (200) n += action_if_dice(2); p(n > 60 && n < 140);"
     "game_end();",
     {"1", "1", "5", "text", "1", "0", "1", "1", "0", "1"},
     {}},
    {"scripts_run_with_five_arguments",
     "p(action_execute_script(scr_sum, 1, 2, 3, 4, 5)); p(action_execute_script(scr_join, 'a', 'b', 0, 0, 0));"
     "p(action_execute_script(scr_pair, 7, 0, 0, 0, 'x')); p(action_execute_script(99, 1, 2, 3, 4, 5)); game_end();",
     {"15", "a-b", "7 x", "0"},
     {}},
    {"score_lives_and_health",
     "score = 0; action_set_score(10); action_set_relative(1); action_set_score(5.4); p(score);"
     "p(action_if_score(15, 0)); p(action_if_score(20, 1)); lives = 3; action_set_relative(0); action_set_life(0);"
     "action_set_life(0); p(lives); p(action_if_life(1, 1)); health = 5; action_set_relative(1); action_set_health(-10);"
     "p(health); p(action_if_health(0, 1)); p(action_if_health(-5, 0)); action_set_health(-1); action_set_relative(0);"
     "action_set_health(50); p(health); action_set_caption(1, 'S: ', 0.6, 'L', 2, 'H'); p(show_score);"
     "p(caption_score); p(show_lives); p(show_health); p(caption_health); action_highscore_clear(); game_end();",
     {"15", "1", "1", "no more lives", "0", "1", "no more health", "-5", "1", "1", "50", "1", "S: ", "1", "0", "H"},
     {}},
    {"particle_slots_need_their_emitter",
     "action_partsyst_create(0); action_partemit_burst(0, 0, 5); action_parttype_create_old(0, pt_shape_square,"
     "0.1, 0.1, c_red, c_red); action_parttype_life(0, 50, 50); action_partemit_create(0, ps_shape_rectangle,"
     "10, 20, 10, 20); action_partemit_burst(0, 0, 5); p(particles()); action_partsyst_clear(); p(particles());"
     "action_partemit_destroy(0); action_partemit_burst(0, 0, 5); action_partemit_create(0, ps_shape_rectangle,"
     "10, 20, 10, 20); action_partemit_burst(0, 0, 3); p(particles()); action_partemit_create(16, 0, 0, 0, 0, 0);"
     "action_partemit_burst(16, 0, 1); action_partemit_burst(0, 16, 4); action_parttype_life(-1, 1, 1);"
     "action_parttype_secondary(1, 0, 1, 99, 1); action_partemit_stream(0, 0, 2); p(particles());"
     "action_partsyst_destroy(); p(particles()); action_partsyst_clear(); game_end();",
     {"5", "0", "3", "3", "0"},
     {"The particle emitter must first be created."}},
    {"questions_show_their_text_and_the_rest_answers",
     "p(action_if_question('Go on?#next\\#line')); p(action_cd_present()); p(action_cd_playing());"
     "action_cd_play(1, 2); action_cd_pause(); action_cd_resume(); action_cd_stop(); action_set_cursor(spr_box, 0);"
     "p(cursor_sprite == spr_box); action_fullscreen(0); action_fullscreen(0); action_path_old(0, 0, 0);"
     "action_draw_font(0); action_fill_color(0); action_line_color(0); action_highscore(); game_end();",
     {"1", "0", "0", "1"},
     {"Go on?\nnext#line"}},
    {"hostile_numbers_convert_safely",
     "i = power(10, 400); n = i - i; action_if_dice(n); p(action_if_dice(i) >= 0); action_move_random(n, i);"
     "action_set_alarm(i, n); action_set_alarm(n, 0); action_sleep(n, 0); action_set_life(n); action_set_score(i);"
     "action_set_relative(1); action_set_alarm(2147483647, 0); action_set_alarm(2147483647, 0); action_move_to(n, i);"
     "action_set_timeline_position(i); action_sprite_color(n, i); action_partemit_burst(n, n, i);"
     "action_parttype_life(n, n, i); action_execute_script(n, n, i, n, i, n); p('survived'); game_end();",
     {"1", "survived"},
     {}},
};

// Same runner as the first half, for the question, code, score, drawing and particle cases.
class ActionSecondHalf : public testing::TestWithParam<ActionCase> {};
TEST_P(ActionSecondHalf, PrintsTheExpectedLines) { RunCase(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Actions, ActionSecondHalf, testing::ValuesIn(kSecondHalf),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// ---- drawing, end to end: what the actions draw, read back from a snapshot -----------

// A snapshot is a 24-bit BMP whatever its name says.
std::vector<uint32_t> ReadPixels(const std::string& path, int* width, int* height) {
    // Width and height are handed back through the pointers; the pixels are returned row by row.
    qmtest::BmpImage image = qmtest::ReadBmp(path);
    *width = image.width;
    *height = image.height;
    return image.pixels;
}

// The draw event counts its runs in n. On the second run it draws every shape, writes a snapshot
// and ends the game.
TEST(ActionDrawing, ShapesScoreHealthAndLivesLandWhereTheActionsPutThem) {
    const std::string draw =
        "n += 1; if (n == 1) action_sleep(1, 1); if (n == 2) { action_color(c_red); action_draw_rectangle(10, 10, 29, 29, 0);"
        "action_set_relative(1); action_color(c_lime); action_draw_rectangle(0, 0, 19, 19, 0);"
        "action_set_relative(0); action_draw_health(10, 100, 109, 119, 0, 12); action_color(c_white);"
        "action_draw_score(10, 150, 'S'); action_draw_sprite(spr_box, 250, 150, 0);"
        "action_draw_life_images(200, 200, spr_box); action_draw_sprite(99, 0, 0, 0);"
        "action_draw_background(99, 0, 0, 0); action_draw_gradient_hor(200, 10, 299, 29, c_blue, c_blue);"
        "action_snapshot('shot.png'); game_end(); }";
    qmtest::TempDir dir;
    qmtest::TempDir data;
    qmtest::EnvironmentGuard env;
    // Points the data folder at a temporary one, so the snapshot is written to data's
    // "actions/shot.png", under the game's name.
    env.Set("XDG_DATA_HOME", data.Path().c_str());
    qmtest::RunResult run = RunProject(dir, Project("n = 0; lives = 3; health = 50; score = 42;", draw));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Drawing sprite 99 and background 99 must be reported without stopping the run.
    EXPECT_NE(run.output.find("Trying to draw a non-existing sprite."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Trying to draw a non-existing background."), std::string::npos) << run.output;

    int width = 0, height = 0;
    const std::vector<uint32_t> shot = ReadPixels(data.File("actions/shot.png"), &width, &height);
    ASSERT_EQ(width, 320) << run.output;
    // Masks off the top byte, so only the RGB part is compared.
    auto at = [&](int x, int y) { return shot[size_t(y) * width + x] & 0xFFFFFFu; };
    // The rectangle 10..29 contains (20, 20).
    EXPECT_EQ(at(20, 20), 0xFF0000u);    // the absolute rectangle
    // Relative coordinates 0..19 from (100, 50) cover 100..119 by 50..69, which contains (110,
    // 60).
    EXPECT_EQ(at(110, 60), 0x00FF00u);   // the relative one, from the instance at (100, 50)
    // Health 50 fills half of the bar from x 10 to 109. x 30 lies in the filled part and x 90
    // beyond it.
    EXPECT_EQ(at(30, 110), 0xFF0000u);   // half of the health bar in red
    EXPECT_EQ(at(90, 110), 0x000000u);   // and no back behind the rest
    // The sprite at (250, 150) covers 250..265 by 150..165.
    EXPECT_EQ(at(258, 158), 0xFFFFFFu);  // the sprite
    EXPECT_EQ(at(250, 20), 0x0000FFu);   // the gradient from blue to blue
    // Three lives side by side, and no fourth.
    EXPECT_EQ(at(236, 208), 0xFFFFFFu);
    // x 252 is where a fourth life would start (248..263), so exactly three are drawn.
    EXPECT_EQ(at(252, 208), 0x000000u);
    // The score text ("S42") is drawn in white somewhere in its line.
    int lit = 0;
    // Counts white pixels in a 50x20 area at the score's position. More than 10 shows text was
    // drawn there without depending on the font's shapes.
    for (int y = 150; y < 170; ++y)
        for (int x = 10; x < 60; ++x) lit += at(x, y) == 0xFFFFFFu;
    EXPECT_GT(lit, 10);
}

// A sleep with redraw in a draw event draws the room once more, not without end.
TEST(ActionSleep, ARedrawFromADrawEventDrawsTheRoomOnce) {
    // Each draw event sleeps with redraw and then prints n. One line per frame, 1 to 4, shows the
    // redraw did not re-enter the draw event.
    qmtest::TempDir dir;
    qmtest::RunResult run =
        RunProject(dir, Project("n = 0;", "action_sleep(0, 1); n += 1; p(n); if (n >= 4) game_end();"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), (std::vector<std::string>{"1", "2", "3", "4"})) << run.output;
}

// ---- web pages: the opener gets the address as its one argument ----------------------

TEST(ActionWebpage, TheOpenerGetsTheAddressWithoutAShell) {
    qmtest::TempDir bin;
    const std::string opened = bin.File("opened");
    qmtest::WriteFile(bin.File("xdg-open"), "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" + opened +
                                                ".part'\n/bin/mv '" + opened + ".part' '" + opened + "'\n");
    // Makes the script executable, so the PATH lookup can run it.
    chmod(bin.File("xdg-open").c_str(), 0700);
    qmtest::EnvironmentGuard env;
    env.Set("PATH", bin.Path().c_str());
    qmtest::TempDir dir;
    // Contains spaces, a semicolon, $(...) and quotes. A shell would split or expand this, so
    // reading back "1\n" followed by the address shows it arrived as one argument, byte for byte.
    const std::string address = "http://example.invalid/a b;$(touch pwned)&c='d'";
    qmtest::RunResult run = RunProject(dir, Project("action_webpage(\"" + address + "\"); game_end();"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The opener runs on its own after the game asked for it.
    for (int i = 0; i < 3000 && qmtest::ReadBytes(opened).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<uint8_t> bytes = qmtest::ReadBytes(opened);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1\n" + address);
    EXPECT_EQ(run.output.find("Failed to open the webpage."), std::string::npos) << run.output;
}

// With PATH on an empty folder there is no opener. The failure is reported and the game still
// exits with 0.
TEST(ActionWebpage, NoOpenerIsReported) {
    qmtest::TempDir empty;
    qmtest::EnvironmentGuard env;
    // EnvironmentGuard restores PATH when the test ends.
    env.Set("PATH", empty.Path().c_str());
    qmtest::TempDir dir;
    qmtest::RunResult run = RunProject(dir, Project("action_webpage('http://example.invalid/'); game_end();"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Failed to open the webpage."), std::string::npos) << run.output;
}

}  // namespace

namespace {

// ---- in this process, through the function table ------------------------------------

double Call(const char* name, std::initializer_list<qmtest::BuiltinArg> list = {}) {
    // The static is initialised on the first Call only, so the action functions are entered into
    // the table once per process.
    static const int32_t entered = qmtest::EnterBuiltins(InitActionFunctions);
    (void)entered;
    // Returns the builtin's result as a real number; text arguments are passed through BuiltinArg.
    return qmtest::CallBuiltinReal(name, list);
}

TEST(ActionTable, FullScreenModesSwitchAndSet) {
    const bool first = GR_Window_Get_Fullscreen();
    // 0 switches the mode.
    Call("action_fullscreen", {0});
    EXPECT_NE(GR_Window_Get_Fullscreen(), first);
    // 0.4 also switches, back to the starting mode.
    Call("action_fullscreen", {0.4});
    EXPECT_EQ(GR_Window_Get_Fullscreen(), first);
    // 2 sets full screen whatever the current mode, and 1 (below) sets windowed.
    Call("action_fullscreen", {2});
    EXPECT_TRUE(GR_Window_Get_Fullscreen());
    Call("action_fullscreen", {1});
    EXPECT_FALSE(GR_Window_Get_Fullscreen());
    // Restores the starting mode, so later tests in this process see the window as they found it.
    GR_Window_Set_Fullscreen(first);
}

// Texts compare byte by byte as unsigned: a UTF-8 letter sorts after ASCII.
// The window layer is given the game's caption, then the score, lives and
// health that action_set_caption shows, once the game has set its captions.
TEST(ActionTable, SetCaptionPutsTheScoreLivesAndHealthIntoTheWindowCaption) {
    // Clears caption strings left by earlier tests in this process, so the caption starts with no
    // score, lives or health shown.
    Run_InitCaptionStrings();
    GR_Window_Set_Caption("My game");
    g_RunValues.score = 120;
    g_RunValues.lives = 3;
    g_RunValues.health = 99.6;
    Window_RefreshCaption();
    EXPECT_EQ(Window_ShownCaption(), "My game") << "until the game sets its captions, the caption alone";

    // Flags 1, 1, 0 show score and lives but not health. Each shown part is joined with two
    // spaces: "My game  Points: 120  Ships: 3".
    Call("action_set_caption", {1, "Points: ", 1, "Ships: ", 0, "Shield: "});
    Window_RefreshCaption();
    EXPECT_EQ(Window_ShownCaption(), "My game  Points: 120  Ships: 3");
    EXPECT_EQ(std::string(GR_Window_Get_Caption()), "My game") << "window_get_caption answers the caption set";

    // Only the health flag is exactly 1, and health -2.5 is shown as -2.
    Call("action_set_caption", {0, "Points: ", 2, "Ships: ", 1, "Shield: "});
    g_RunValues.health = -2.5;
    Window_RefreshCaption();
    EXPECT_EQ(Window_ShownCaption(), "My game  Shield: -2") << "only a flag of exactly 1 shows; values to the nearest";

    // With an empty caption, the shown caption starts with the first shown part and no leading
    // separator.
    GR_Window_Set_Caption("");
    EXPECT_EQ(Window_ShownCaption(), "Shield: -2");
    // Resets the caption strings and clears the caption again, so no state is left for tests that
    // follow.
    Run_InitCaptionStrings();
    GR_Window_Set_Caption("");
}

TEST(ActionTable, TextsCompareAsUnsignedBytes) {
    // The first byte 0xC3 is above 'z' (0x7A) only when compared as unsigned, so comparison 2,
    // greater, holds.
    EXPECT_EQ(Call("action_if_variable", {"\xC3\xA9", "z", 2}), 1.0);
    // The same pair the other way round, under comparison 1, less.
    EXPECT_EQ(Call("action_if_variable", {"z", "\xC3\xA9", 1}), 1.0);
    // An empty text against "a" under comparison 3.
    EXPECT_EQ(Call("action_if_variable", {"", "a", 3}), 1.0);
    // Equal numbers under comparison 7.
    EXPECT_EQ(Call("action_if_variable", {2.5, 2.5, 7}), 1.0);
}

TEST(ActionTable, EntersTheOldNamesThatDoNothing) {
    // Any call enters the action functions before Function_Find looks them up.
    Call("action_if", {0});
    struct { const char* name; int32_t count; } rows[] = {
        {"action_path_old", 3}, {"action_draw_font", 1}, {"action_draw_font_old", 6}, {"action_fill_color", 1},
        {"action_line_color", 1}, {"action_highscore", 0}, {"action_highscore_show", 11},
        {"action_execute_script", 6}, {"action_create_object_random", 6}, {"action_inherited", 0},
    };
    for (const auto& row : rows) {
        int32_t id = -1;
        // Each name must be in the table, with exactly the argument count listed beside it.
        ASSERT_TRUE(Function_Find(row.name, &id)) << row.name;
        EXPECT_EQ(Function_ArgCount(id), row.count) << row.name;
    }
}

}  // namespace
