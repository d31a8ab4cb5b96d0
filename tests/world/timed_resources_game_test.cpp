// Games with timelines, paths, triggers and motion planning, made by
// quillpack and run by the runtime, each from source and precompiled: both
// must print the same lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_files.h"
#include "support/test_support.h"

namespace {

// Adds a "precompile" member just after the first '{', so the JSON must open with its top-level
// object; for example {"name": "g"} becomes {"precompile": true, "name": "g"}.
std::string WithPrecompile(const std::string& json, bool precompile) {
    std::string out = json;
    out.insert(out.find('{') + 1, precompile ? R"("precompile": true, )" : R"("precompile": false, )");
    return out;
}

// One game: its name becomes the test's suffix, its JSON is packed and run, and the expected lines
// are what the game prints in order.
struct GameCase {
    const char* name;
    const char* json;
    std::vector<std::string> expected;
};

// Each game is packed and run twice, once from source and once precompiled, and both runs must
// print these lines.
const GameCase kGames[] = {
    // Stage order within a step: triggers of the begin step before its
    // event, timelines after it, the step event, then motion with the path end.
    {"moments_triggers_and_the_path_end_in_step_order",
     R"({"name": "g",
         "paths": [{"name": "pth_line", "closed": false, "points": [[0, 0], [30, 0]]}],
         "timelines": [{"name": "tl_a", "moments": [
             {"step": 5, "code": "show_debug_message(\"> moment 5 step \" + string(s));"},
             {"step": 0, "code": "show_debug_message(\"> moment 0 step \" + string(s));"}]}],
         "triggers": [{"name": "trg_far", "condition": "return x >= 20;", "moment": 1, "constant": "ev_far"},
                      {"name": "trg_never", "condition": "return false;", "moment": 2, "constant": "ev_never"}],
         "objects": [{"name": "obj_trace", "events": [
             {"type": "create", "code": "s = 0; fired = false; timeline_index = tl_a; timeline_running = true; path_start(pth_line, 10, 0, true); show_debug_message(\"> constants \" + string(ev_far) + \" \" + string(ev_never) + \" \" + string(tl_a) + \" \" + string(pth_line));"},
             {"type": "step", "number": 1, "code": "s += 1;"},
             {"type": "step", "code": "if (s == 3) show_debug_message(\"> step 3\");"},
             {"type": "trigger", "number": 0, "code": "if (!fired) show_debug_message(\"> trigger at x \" + string(x) + \" before step \" + string(s + 1)); fired = true;"},
             {"type": "trigger", "number": 1, "code": "show_debug_message(\"> never\");"},
             {"type": "other", "number": 8, "code": "show_debug_message(\"> path end step \" + string(s) + \" x \" + string(x));"},
             {"type": "step", "number": 2, "code": "if (s == 7) game_end();"}]}],
         "rooms": [{"name": "r", "speed": 1000, "instances": [{"object": "obj_trace", "x": 50, "y": 50}]}]})",
     {"constants 0 1 0 0", "moment 0 step 1", "trigger at x 20 before step 3", "step 3", "path end step 3 x 30",
      "moment 5 step 6"}},
    // A closed square of side 100 at speed 4, restarting: back at its start
    // after 100 steps; relative, so it starts where the instance stands.
    {"a_closed_square_path_returns_to_its_start",
     R"({"name": "g",
         "paths": [{"name": "pth_square", "closed": true, "points": [[0, 0], [100, 0], [100, 100], [0, 100]]}],
         "objects": [{"name": "obj_walker", "events": [
             {"type": "create", "code": "n = 0; path_start(pth_square, 4, 1, false);"},
             {"type": "step", "number": 2, "code": "n += 1; if (n == 25 || n == 50 || n == 100) show_debug_message(\"> \" + string(n) + \" at \" + string(round(x)) + \" \" + string(round(y)) + \" index \" + string(path_index)); if (n == 100) game_end();"}]}],
         "rooms": [{"name": "r", "speed": 1000, "instances": [{"object": "obj_walker", "x": 200, "y": 300}]}]})",
     {"25 at 300 300 index 0", "50 at 300 400 index 0", "100 at 200 300 index 0"}},
    // A smooth open path through (0, 0), (100, 0), (100, 100): it ends on its
    // last point; a path end event comes once, and path_index falls to -1.
    {"a_smooth_path_ends_on_its_last_point",
     R"({"name": "g",
         "paths": [{"name": "pth_curve", "smooth": true, "closed": false, "precision": 4,
                    "points": [[0, 0], [100, 0], [100, 100]]}],
         "objects": [{"name": "obj_c", "events": [
             {"type": "create", "code": "path_start(pth_curve, 1000, 0, true);"},
             {"type": "other", "number": 8, "code": "show_debug_message(\"> end at \" + string(x) + \" \" + string(y) + \" index \" + string(path_index)); game_end();"}]}],
         "rooms": [{"name": "r", "speed": 1000, "instances": [{"object": "obj_c"}]}]})",
     {"end at 100 100 index -1"}},
    // Grid search around a wall, followed at once to its end; a grid too
    // large to make; a path into a path that does not exist.
    {"grid_paths_and_planners",
     R"({"name": "g",
         "paths": [{"name": "pth_out", "points": [[0, 0]]}],
         "objects": [{"name": "obj_p", "events": [
             {"type": "create", "code": "g = mp_grid_create(0, 0, 10, 10, 16, 16); mp_grid_add_rectangle(g, 64, 0, 70, 140); found = mp_grid_path(g, pth_out, 8, 8, 150, 8, true); show_debug_message(\"> found \" + string(found) + \" grid \" + string(g)); show_debug_message(\"> huge \" + string(mp_grid_create(0, 0, 100000, 100000, 1, 1))); show_debug_message(\"> blocked \" + string(mp_grid_path(g, pth_out, 8, 8, 72, 8, false))); mp_grid_destroy(g); show_debug_message(\"> again \" + string(mp_grid_create(0, 0, 2, 2, 8, 8))); x = 0; y = 0; show_debug_message(\"> step \" + string(mp_linear_step(10, 0, 4, false)) + \" at \" + string(x)); show_debug_message(\"> reached \" + string(mp_linear_step(10, 0, 8, false)) + \" at \" + string(x)); show_debug_message(\"> linear \" + string(mp_linear_path(pth_out, 40, 30, 5, true)) + \" at \" + string(x)); mp_potential_settings(0, 0, 0, false); show_debug_message(\"> potential \" + string(mp_potential_path(pth_out, 100, 0, 7, 2, true))); path_start(pth_out, 100000, 0, true);"},
             {"type": "other", "number": 8, "code": "show_debug_message(\"> followed to \" + string(x) + \" \" + string(y)); game_end();"}]}],
         "rooms": [{"name": "r", "speed": 1000, "instances": [{"object": "obj_p"}]}]})",
     {"found 1 grid 0", "huge -1", "blocked 0", "again 0", "step 0 at 4", "reached 1 at 10", "linear 1 at 10",
      "potential 1", "followed to 100 0"}},
};

// The rectangle from 64 to 70 across and 0 to 140 down blocks column 4 in rows 0 to 8, so the path
// from (8, 8) to (150, 8) is found by going round below the wall, while a goal at (72, 8) lies in
// a blocked cell and fails.
class TimedResourcesGameTest : public testing::TestWithParam<GameCase> {};

// The grid of 100000 x 100000 cells is not made and returns -1; after the first grid is destroyed,
// the next one takes index 0 again.
TEST_P(TimedResourcesGameTest, SourceAndPrecompiledPrintTheSameLines) {
    for (bool precompile : {false, true}) {
        // mp_linear_step toward x 10 moves 4 and reports 0, then with a step of 8 stops on 10 and
        // reports 1; mp_linear_path leaves x at 10, and the last path made, the potential one to
        // (100, 0), is followed at once to its end.
        qmtest::RunResult run = qmtest::PackAndRun(WithPrecompile(GetParam().json, precompile));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(qmtest::GameLines(run.output), GetParam().expected)
            << (precompile ? "precompiled\n" : "source\n") << run.output;
    }
}

// Each instantiated test is named after its case's name.
INSTANTIATE_TEST_SUITE_P(Games, TimedResourcesGameTest, testing::ValuesIn(kGames),
                         [](const auto& info) { return std::string(info.param.name); });

// Both cases turn code checking off, so the bad moment or condition reaches the run, which must
// fail with its compile message and stop before Object_Prepare appears in the output.
TEST(TimedResourcesGameTest, ABadMomentOrConditionIsACompileErrorAndTheGameDoesNotStart) {
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"({"name": "g", "check_code": false, "timelines": [{"name": "tl_bad", "moments": [{"step": 3, "code": "x = ;"}]}],
             "rooms": [{"name": "r"}]})",
         "Failed to compile the actions in the time lines."},
        {R"({"name": "g", "check_code": false, "triggers": [{"name": "trg_bad", "condition": "return (;", "constant": "ev_bad"}],
             "rooms": [{"name": "r"}]})",
         "COMPILATION ERROR in Trigger: trg_bad\n"},
    };
    for (const Case& c : cases) {
        qmtest::RunResult run = qmtest::PackAndRun(WithPrecompile(c.json, false));
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.output.find(c.error), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Object_Prepare()"), std::string::npos) << "preparation stops there";
    }
}

// Adding 1 to the string "a" at the moment of step 3 fails at run time; only the message naming
// the action, the step and the timeline is checked, not the exit code.
TEST(TimedResourcesGameTest, ARunTimeErrorInAMomentNamesTheTimelineAndTheStep) {
    const std::string json = R"({"name": "g",
        "timelines": [{"name": "tl_err", "moments": [{"step": 3, "code": "s = \"a\"; b = s + 1;"}]}],
        "objects": [{"name": "obj_e", "events": [
            {"type": "create", "code": "timeline_index = tl_err; timeline_running = true;"},
            {"type": "step", "number": 2, "code": "if (timeline_position > 5) game_end();"}]}],
        "rooms": [{"name": "r", "speed": 1000, "instances": [{"object": "obj_e"}]}]})";
    qmtest::RunResult run = qmtest::PackAndRun(WithPrecompile(json, false));
    EXPECT_NE(run.output.find("ERROR in\naction number 1\nat time step3\nof time line tl_err:"), std::string::npos)
        << run.output;
}

// A solid 16 x 16 wall at (64, 0) and a mover of the same sprite: grids take
// the wall's cells from its instances, and the planners stop at it.
TEST(TimedResourcesGameTest, GridsAndPlannersMeetInstances) {
    // The grid is 10 x 4 cells of 16 and the wall fills cell 4 of the top row: a goal at (72, 8)
    // is inside it and fails, while (88, 8) is reached round it. From x 0 a step of 30 reaches 30;
    // the next would overlap the wall at 64 and leaves x at 30; checking only against obj_mover
    // lets it reach 60; the potential step from x 40 only turns the direction to 30.
    const std::string json = R"({"name": "g",
        "sprites": [{"name": "spr_block", "frames": ["block.png"]}],
        "paths": [{"name": "pth_out", "points": [[0, 0]]}],
        "objects": [{"name": "obj_wall", "sprite": "spr_block", "solid": true},
                    {"name": "obj_mover", "sprite": "spr_block", "events": [
            {"type": "create", "code": "g = mp_grid_create(0, 0, 10, 4, 16, 16); mp_grid_add_instances(g, obj_wall, true); show_debug_message(\"> to the wall \" + string(mp_grid_path(g, pth_out, 8, 8, 72, 8, false)) + \" past it \" + string(mp_grid_path(g, pth_out, 8, 8, 88, 8, false))); show_debug_message(\"> step \" + string(mp_linear_step(100, 0, 30, false)) + \" at \" + string(x)); show_debug_message(\"> blocked \" + string(mp_linear_step(100, 0, 30, false)) + \" at \" + string(x)); show_debug_message(\"> object \" + string(mp_linear_step_object(100, 0, 30, obj_mover)) + \" at \" + string(x)); x = 40; direction = 0; show_debug_message(\"> potential \" + string(mp_potential_step(100, 0, 8, false)) + \" direction \" + string(direction) + \" at \" + string(x)); show_debug_message(\"> no way \" + string(mp_linear_path(pth_out, 100, 0, 8, false)));"},
            {"type": "draw", "code": "mp_grid_draw(g); game_end();"}]}],
        "rooms": [{"name": "r", "speed": 1000, "instances": [{"object": "obj_wall", "x": 64}, {"object": "obj_mover"}]}]})";
    qmtest::TempDir dir;
    // The PNG is 16 x 16 with every pixel opaque, so both objects' sprites cover the whole cell.
    qmtest::WriteBytes(dir.File("block.png"), qmtest::EncodePng(std::vector<uint32_t>(16 * 16, 0xFFFFFFFFu), 16, 16));
    std::string game;
    ASSERT_EQ(qmtest::Pack(dir, json, &game).exitCode, 0);
    qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", game});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output),
              (std::vector<std::string>{"to the wall 0 past it 1", "step 0 at 30", "blocked 0 at 30", "object 0 at 60",
                                        "potential 0 direction 30 at 40", "no way 0"}))
        << run.output;
}

TEST(TimedResourcesGameTest, DrawPathOfAMissingPathIsReported) {
    const std::string json = R"({"name": "g", "objects": [{"name": "obj_d", "events": [
        {"type": "draw", "code": "draw_path(9999, 0, 0, 0); game_end();"}]}],
        "rooms": [{"name": "r", "instances": [{"object": "obj_d"}]}]})";
    // The message for a path index that does not exist is matched word for word as the runtime
    // prints it.
    qmtest::RunResult run = qmtest::PackAndRun(WithPrecompile(json, false));
    EXPECT_NE(run.output.find("Trying to drawn non-existing path."), std::string::npos) << run.output;
}

}  // namespace
