// The game, instance and room built-ins and the built-in variables, run end
// to end: each case is QSL in the create event of obj_main, packed by
// quillpack into a game with a 16x16 box sprite, and run by the runtime.
// The code prints through p(value), a script that writes "> " and the value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_files.h"
#include "support/test_support.h"

namespace {

// A box of sixteen pixels a side is why sprite_width prints 16, and -32 once image_xscale is -2.
constexpr int kBoxSide = 16;

// The lines the game printed with the "> " prefix, in order.
std::vector<std::string> GameLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = output.find("> ", at)) != std::string::npos) {
        // A "> " that does not start a line is skipped, so text printed in the middle of a line is
        // never taken for a p line.
        if (at > 0 && output[at - 1] != '\n') {
            at += 2;
            continue;
        }
        // On a last line without a newline, end is npos and substr takes the rest; at then becomes
        // npos, and the next find ends the loop.
        size_t end = output.find('\n', at);
        lines.push_back(output.substr(at + 2, end - at - 2));
        at = end;
    }
    return lines;
}

// A white square sprite frame.
void WriteBoxPng(const std::string& path) {
    qmtest::WriteBytes(path, qmtest::EncodePng(std::vector<uint32_t>(kBoxSide * kBoxSide, 0xFFFFFFFFu), kBoxSide, kBoxSide));
}

// The project: obj_main runs `code` at its creation in room r0, which also
// holds `instances` (JSON objects of the room's instance list); r1 greets
// whoever enters it.  options_constants is the JSON of the game's constants.
std::string Project(const std::string& code, const std::string& instances, const std::string& constants) {
    // constants and instances are pasted into the JSON text unchanged: constants must be JSON
    // members without their braces, and each instance must begin with a comma, because obj_main
    // already comes first in r0's list; the two "other" events print the lines the lives and
    // health case expects.
    return R"({"name": "g", "options": {"constants": {)" + constants + R"(}},
      "sprites": [{"name": "spr_box", "frames": ["box.png"], "origin": [0, 0]}],
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"}],
      "objects": [
        {"name": "obj_main", "events": [
          {"type": "create", "code": ")" + qmtest::JsonEscape(code) + R"("},
          {"type": "other", "number": 6, "code": "p('no more lives');"},
          {"type": "other", "number": 9, "code": "p('no more health');"}]},
        {"name": "obj_box", "sprite": "spr_box", "solid": true},
        {"name": "obj_far"},
        {"name": "obj_logger", "events": [
          {"type": "create", "code": "p('create');"},
          {"type": "destroy", "code": "p('destroy');"}]},
        {"name": "obj_r1", "events": [{"type": "create", "code": "p('in room ' + string(room)); game_end();"}]},
        {"name": "obj_deep", "depth": 50},
        {"name": "obj_child", "parent": "obj_far"}],
      "rooms": [{"name": "r0", "speed": 30, "width": 320, "height": 240,
                 "instances": [{"object": "obj_main"})" + instances + R"(]},
                {"name": "r1", "instances": [{"object": "obj_r1"}]}]})";
}

// box.png is written into the folder the project is packed from, because spr_box names it by that
// bare file name.
qmtest::RunResult RunProject(const std::string& json) {
    qmtest::TempDir dir;
    WriteBoxPng(dir.File("box.png"));
    std::string game;
    qmtest::RunResult packed = qmtest::Pack(dir, json, &game);
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    // When packing fails, the pack's own result is returned, so the caller's checks print its
    // output instead of running a game that was never made.
    if (packed.exitCode != 0) return packed;
    return qmtest::Run({qmtest::RuntimePath(), "-game", game});
}

// One end-to-end case: the code runs in obj_main's create event, and expected lists every line
// printed through p, in order.
struct SnippetCase {
    const char* name;
    const char* code;
    const char* instances;  // more instances of r0, each with a leading ","
    std::vector<std::string> expected;
};

// Worked through the first case: hspeed 3 and vspeed -4 give speed 5 and direction 53.13, with a
// negative vspeed pointing up; from (10, 20) to (13, 24) the distance is 5, so move_towards_point
// at speed 10 gives hspeed 6 and vspeed 8. In the second case, alarm[12] writes alarm[0], so
// alarm[0] and alarm[-1] both print 5, while 2.5 stored in alarm[3] prints as 2.
const SnippetCase kSnippets[] = {
    {"motion_views_stay_consistent",
     "hspeed = 3; vspeed = -4; p(speed); p(direction); direction = 180; p(hspeed); p(vspeed);"
     "speed = 2; p(hspeed); x = 10; y = 20; p(x + y); move_towards_point(13, 24, 10); p(hspeed); p(vspeed);"
     "motion_set(90, 3); p(vspeed); game_end();",
     "", {"5", "53.13", "-5", "0", "-2", "30", "6", "8", "-3"}},
    {"alarm_indices_outside_0_to_11_use_alarm_0",
     "alarm[11] = 3; p(alarm[11]); alarm[12] = 5; p(alarm[0]); p(alarm[-1]); alarm[3] = 2.5; p(alarm[3]);"
     "p(alarm[4]); game_end();",
     "", {"3", "5", "5", "2", "-1"}},
    {"flags_round_and_image_single",
     "visible = -1; p(visible); visible = 0.4; p(visible); solid = 0.6; p(solid);"
     "timeline_running = -1; p(timeline_running); timeline_running = 0.6; p(timeline_running);"
     "image_single = 3; p(image_single); p(image_speed); image_single = -1; p(image_index); p(image_single);"
     "p(sprite_width); game_end();",
     "", {"1", "0", "1", "0", "1", "3", "0", "3", "-1", "0"}},
    {"room_backgrounds_and_views",
     "p(room_speed); room_speed = 60.4; p(room_speed); p(room_width); p(room); p(room_last);"
     "background_x[9] = 5; p(background_x[0]); background_visible[2] = 0.6; p(background_visible[2]);"
     "background_visible[2] = 0.4; p(background_visible[2]); background_visible[2] = 1.5; p(background_visible[2]);"
     "view_xview[-1] = 7; p(view_xview[0]); background_color = c_red; p(background_color); game_end();",
     "", {"30", "60", "320", "0", "1", "5", "1", "0", "1", "7", "255"}},
    {"instance_count_and_ids",
     "p(instance_count); p(instance_id[0] == id); p(instance_id[instance_count]); p(instance_id[-1]);"
     "depth = 10; p(instance_id[2] == id); game_end();",
     R"(, {"object": "obj_box", "x": 100, "y": 100}, {"object": "obj_far"})", {"3", "1", "-4", "-4", "1"}},
    {"constants_and_game_constants",
     "p(c_red); p(vk_f7); p(ev_user15); p(cr_size_nesw); p(pi == 3.141592653589793); p(obj_box); p(r1);"
     "p(TWELVE); p(GREETING); p(c_white); p(BROKEN); game_end();",
     "", {"255", "118", "25", "-6", "0", "1", "1", "14", "hi", "12", "0"}},
    {"instances_are_created_and_destroyed_with_their_events",
     "i = instance_create(5, 6, obj_logger); p(instance_number(obj_logger)); p(i.x); with (i) instance_destroy();"
     "p(instance_number(obj_logger)); p(instance_exists(i)); p(instance_create(0, 0, 99)); game_end();",
     "", {"create", "1", "5", "destroy", "0", "0", "-1"}},
    {"nearest_finds_instances_far_away_and_the_first_of_equals",
     "p(instance_nearest(0, 0, obj_far) == instance_find(obj_far, 0)); p(instance_furthest(0, 0, obj_far) =="
     "instance_find(obj_far, 2)); p(instance_find(obj_far, 3)); f = instance_find(obj_far, 0);"
     "p(instance_find(f, 0) == f); p(instance_find(f, 1)); p(instance_nearest(0, 0, f)); game_end();",
     R"(, {"object": "obj_far", "x": 20000, "y": 0}, {"object": "obj_far", "x": 0, "y": 20000},
        {"object": "obj_far", "x": 30000, "y": 0})",
     {"1", "1", "-4", "1", "-4", "-4"}},
    {"lives_and_health_raise_their_events_once",
     "lives = 3; lives = 0; lives = -1; p(lives); health = 0.1; health = 0; health = 0.5; health = 0.4;"
     "score = 2.5; p(score); game_end();",
     "", {"no more lives", "-1", "no more health", "2"}},
    {"error_transition_and_keyboard_variables",
     "error_occurred = 0.5; p(error_occurred); error_occurred = 0.49; p(error_occurred); transition_kind = 5;"
     "p(transition_kind); keyboard_lastchar = 'éa'; p(keyboard_lastchar); keyboard_lastchar = '';"
     "p(keyboard_lastchar); keyboard_string = 'abc'; p(keyboard_string); error_last = 'mine'; p(error_last);"
     "instance_create(0, 0, 99); p(string_pos('non-existing object: 99', error_last) > 0); game_end();",
     "", {"1", "0", "5", "é", "é", "abc", "mine", "1"}},
    {"collisions_and_places",
     "b = instance_find(obj_box, 0); p(collision_point(105, 105, obj_box, 0, 0) == b);"
     "p(collision_point(125, 105, obj_box, 0, 0)); p(collision_rectangle(90, 90, 100, 100, obj_box, 0, 0) == b);"
     "p(collision_line(0, 0, 200, 200, obj_box, 0, 0) == b); p(collision_line(0, 50, 50, 0, all, 0, 0));"
     "p(collision_circle(120, 108, 5, obj_box, 0, 0) == b); p(collision_ellipse(0, 0, 99, 99, obj_box, 0, 0));"
     "p(position_empty(105, 105)); p(position_empty(50, 50)); p(instance_position(105, 105, obj_box) == b);"
     "with (b) p(distance_to_object(obj_box)); p(distance_to_object(-1)); position_destroy(105, 105);"
     "p(instance_number(obj_box)); game_end();",
     R"(, {"object": "obj_box", "x": 100, "y": 100})",
     {"1", "-4", "1", "1", "-4", "1", "-4", "0", "1", "1", "1000000", "1000000", "0"}},
    {"place_tests_move_the_caller_and_put_it_back",
     "b = instance_find(obj_box, 0); with (b) { p(place_meeting(110, 100, obj_box)); p(place_free(20, 20));"
     "p(place_empty(104, 104)); p(x); move_snap(32, 32); p(x); x = 40; move_contact_all(0, 0); p(x);"
     "p(sprite_width); image_xscale = -2; p(sprite_width); } game_end();",
     R"(, {"object": "obj_box", "x": 100, "y": 100}, {"object": "obj_box", "x": 120, "y": 100})",
     {"1", "1", "1", "100", "96", "104", "16", "-32"}},
    {"moves_bounces_and_wraps",
     "b = instance_find(obj_box, 0); with (b) { hspeed = 5; vspeed = 3; move_bounce_all(false); p(hspeed); p(vspeed);"
     "x = 110; move_outside_all(180, 100); p(x); hspeed = -1; x = -20; move_wrap(true, false, 10); p(x);"
     "x = 64; y = 32; p(place_snapped(32, 32)); x = 65; p(place_snapped(32, 32)); p(place_snapped(0, 32));"
     "bad = 0; repeat (20) { move_random(32, 32); if (x mod 32 != 0 || y mod 32 != 0 || x < 0 || x > 304) bad += 1; }"
     "p(bad); } game_end();",
     R"(, {"object": "obj_box", "x": 100, "y": 100}, {"object": "obj_box", "x": 120, "y": 100})",
     {"-5", "3", "104", "320", "1", "0", "1", "0"}},
    {"copies_keep_their_own_id_and_state",
     "b = instance_find(obj_box, 0); with (b) { hp = 7; depth = -3; c = instance_copy(false); }"
     "p(b.c != b); p(b.c.hp); p(b.c.x); p(b.c.depth); p(instance_number(obj_box)); p(instance_id[0] == b);"
     "l = instance_create(0, 0, obj_logger); with (l) instance_copy(true); p(instance_number(obj_logger)); game_end();",
     R"(, {"object": "obj_box", "x": 100, "y": 100})", {"1", "7", "100", "-3", "2", "1", "create", "create", "2"}},
    {"regions_deactivate_what_touches_them",
     "instance_deactivate_region(115, 0, 10, 240, true, false); p(instance_number(obj_box));"
     "instance_activate_region(0, 0, 320, 240, true); p(instance_number(obj_box));"
     "instance_deactivate_region(0, 0, 150, 150, false, true); p(instance_number(obj_box)); p(instance_exists(id));"
     "instance_activate_all(); instance_deactivate_all(true); p(instance_count); game_end();",
     R"(, {"object": "obj_box", "x": 100, "y": 100}, {"object": "obj_box", "x": 200, "y": 200})",
     {"1", "2", "1", "1", "1"}},
    {"objects_select_their_descendants_and_snapping_rounds_halves_to_even",
     "p(instance_number(obj_far)); p(instance_number(obj_child)); p(instance_find(obj_far, 1) == instance_find(obj_child, 0));"
     "p(place_free(0, 0)); x = 16; move_snap(32, 0); p(x); x = 48; move_snap(32, 0); p(x); game_end();",
     R"(, {"object": "obj_far"}, {"object": "obj_child"})", {"2", "1", "1", "1", "0", "64"}},
    {"room_goto_enters_the_room_after_the_step",
     "room_goto(r1); p('still here');", "", {"still here", "in room 1"}},
    {"instance_change_runs_destroy_then_create",
     "l = instance_create(0, 0, obj_far); with (l) instance_change(obj_logger, true); p(l.object_index == obj_logger);"
     "with (l) instance_change(obj_far, true); p(instance_number(obj_logger)); f = instance_find(obj_far, 0);"
     "with (f) instance_change(obj_deep, false); p(f.depth); p(instance_id[instance_count - 1] == f); game_end();",
     R"(, {"object": "obj_far"}, {"object": "obj_far"})", {"create", "1", "destroy", "0", "50", "1"}},
    {"deactivated_instances_are_out_of_reach_until_activated",
     "instance_deactivate_object(obj_far); p(instance_number(obj_far)); p(instance_count);"
     "instance_activate_all(); p(instance_number(obj_far)); game_end();",
     R"(, {"object": "obj_far"}, {"object": "obj_far"})", {"0", "1", "2"}},
    {"room_neighbours_and_saved_games",
     "p(room_next(r0)); p(room_next(r1)); p(room_previous(r0)); p(game_save('a.sav'));"
     "p(game_load('missing.sav')); p(transition_exists(21)); p(transition_exists(22)); game_end();",
     "", {"1", "-1", "-1", "-1", "0", "1", "0"}},
};

// Each case packs and runs a game of its own in a fresh folder, so no state passes from one case
// to the next.
class GameSnippetTest : public testing::TestWithParam<SnippetCase> {};

TEST_P(GameSnippetTest, PrintsTheExpectedLines) {
    const SnippetCase& c = GetParam();
    // The game constants are evaluated as expressions: TWELVE prints 14 because 3 * 4 binds first,
    // GREETING joins into "hi", c_white's 12 replaces the built-in colour, and the broken "2 +"
    // prints 0.
    const std::string constants = R"("TWELVE": "2 + 3 * 4", "GREETING": "'h' + 'i'", "c_white": "12", "BROKEN": "2 +")";
    qmtest::RunResult run = RunProject(Project(c.code, c.instances, constants));
    // The exit code is checked apart from the lines, so a case fails if the run ends badly even
    // when every line was printed.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(GameLines(run.output), c.expected) << run.output;
}

// Each case's name becomes the test's name, so the names keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Snippets, GameSnippetTest, testing::ValuesIn(kSnippets),
                         [](const auto& info) { return std::string(info.param.name); });

// Code that names no resource and no game constant compiles the same in the
// game-file writer (which resolves built-in names only): the precompiled
// game must print the same lines.
std::vector<SnippetCase> WithoutResourceNames() {
    // The check is plain substring matching, so a snippet is left out even when a listed name
    // appears only inside a longer word or a string.
    std::vector<SnippetCase> cases;
    for (const SnippetCase& c : kSnippets) {
        bool names = false;
        for (const char* name : {"obj_", "r1", "TWELVE", "GREETING", "BROKEN", "c_white"})
            names = names || std::string(c.code).find(name) != std::string::npos;
        if (!names) cases.push_back(c);
    }
    return cases;
}

class GamePrecompiledTest : public testing::TestWithParam<SnippetCase> {};

TEST_P(GamePrecompiledTest, PrintsTheSameLines) {
    const SnippetCase& c = GetParam();
    // No constants are given, since every case kept here uses none.
    std::string json = Project(c.code, c.instances, "");
    // Inserting right after the first '{' makes "precompile": true the first member of the
    // top-level object: {"name": ... becomes {"precompile": true, "name": ....
    json.insert(json.find('{') + 1, R"("precompile": true, )");
    qmtest::RunResult run = RunProject(json);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The lines are compared against the same expected list as the run that was not precompiled.
    EXPECT_EQ(GameLines(run.output), c.expected) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Precompiled, GamePrecompiledTest, testing::ValuesIn(WithoutResourceNames()),
                         [](const auto& info) { return std::string(info.param.name); });

// Failures: each snippet's message reaches the output.  A fatal one ends
// the game by itself (the snippet does not end it); a VM error also ends the
// program with a failing exit code.
struct FailureCase {
    // name becomes the test's name, code is the whole create event, and message is text looked for
    // anywhere in the output.
    const char* name;
    const char* code;
    const char* message;
    // vmError marks a failure that must also leave a nonzero exit code; the other cases only need
    // their message to appear.
    bool vmError;
};

// The two instance_create cases call game_end themselves, because the code goes on past a failed
// creation, as the error snippet above prints after one.
const FailureCase kFailures[] = {
    {"unexisting_room", "room_goto(7);", "Unexisting room number: 7", false},
    {"previous_room_before_the_first", "room_goto_previous();", "Moving to previous room before the first room.",
     false},
    {"read_only_variable", "id = 5;", "Variable set problem id", true},
    // The refused speed is reported, and the failed assignment then stops the code.
    {"room_speed_zero", "room_speed = 0.4;", "Trying to set the room speed to a value <= 0.", true},
    {"object_that_does_not_exist", "instance_create(0, 0, 99); game_end();",
     "Creating instance for non-existing object: 99", false},
    {"instance_create_with_a_string", "instance_create('a', 0, obj_far); game_end();",
     "instance_create( ) error: Illegal type", false},
};

class GameFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(GameFailureTest, ReportsItsMessage) {
    const FailureCase& c = GetParam();
    // Every failure case uses the same project, with no extra instances and no constants.
    qmtest::RunResult run = RunProject(Project(c.code, "", ""));
    // Only the message is looked for; where it appears in the output, and what else is printed, is
    // left open.
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_NE(run.exitCode, 142) << "the game did not end";
    // The exit code is checked only for VM errors; the other failures may end with 0 or with
    // another code.
    if (c.vmError) {
        EXPECT_NE(run.exitCode, 0) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, GameFailureTest, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameConstants, AnInvalidNameStopsThePreparation) {
    // Next to the valid constant OK, the name " 9bad " is refused, and that refusal alone stops
    // the preparation.
    qmtest::RunResult run = RunProject(Project("p('started'); game_end();", "", R"("OK": "1", " 9bad ": "2")"));
    EXPECT_NE(run.output.find("Constant name 9bad  is not valid."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Failed to define the constants."), std::string::npos) << run.output;
    // No "> " line at all shows that obj_main's create event never ran.
    EXPECT_EQ(GameLines(run.output), std::vector<std::string>{}) << "the game does not start";
}

TEST(GameSaves, AFoundSavedGameAnswers1AndTheStepGoesOn) {
    // The game file itself stands in for a saved game: it exists beside the program.
    qmtest::RunResult run = RunProject(Project("p(game_load('GAME.win')); p('same step'); game_end();", "", ""));
    // game_load answers 1 for a file it finds, and the code after it still runs in the same step,
    // printing "same step" before game_end.
    EXPECT_EQ(GameLines(run.output), (std::vector<std::string>{"1", "same step"})) << run.output;
}

}  // namespace
