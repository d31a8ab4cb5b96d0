// How the names in a game's code resolve, compiled at load and precompiled
// by quillpack: each kind of resource hides the kinds after it (objects,
// sprites, sounds, backgrounds, paths, fonts, time lines, scripts, rooms),
// a resource hides a constant of its name, and a game constant hides a
// built-in one.  Games print with a "> " prefix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_flow_test_game.h"
#include "support/test_support.h"

namespace {

// obj_b is an object and a script, shared a script and a room, scr_one a
// script and a path; c_red a resource-free game constant, LIMIT one whose
// value text names a script.
const char* kGame = R"({"name": "names", "precompile": %s,
 "options": {"constants": {"c_red": "77", "LIMIT": "scr_two + 10"}},
 "scripts": [{"name": "scr_one", "code": "return 1;"}, {"name": "scr_two", "code": "return 2;"},
             {"name": "shared", "code": "return 3;"}, {"name": "obj_b", "code": "return 4;"}],
 "paths": [{"name": "pth_one", "points": [[0, 0], [10, 10]]}, {"name": "scr_one"}],
 "objects": [{"name": "obj_a", "events": [{"type": "create", "code":
    "show_debug_message(\"> \" + string(obj_a) + \" \" + string(obj_b) + \" \" + string(scr_two) + \" \" + string(shared) + \" \" + string(rm_last) + \" \" + string(pth_one) + \" \" + string(scr_one)); show_debug_message(\"> \" + string(c_red) + \" \" + string(LIMIT) + \" \" + string(c_blue) + \" \" + string(obj_b()) + \" \" + string(shared())); game_end();"}]},
             {"name": "obj_b"}],
 "rooms": [{"name": "rm_first", "instances": [{"object": "obj_a"}]}, {"name": "shared"}, {"name": "rm_last"}]})";

class ResourceNames : public testing::TestWithParam<bool> {};

TEST_P(ResourceNames, EachKindHidesTheKindsAfterItAndTheConstants) {
    std::string json(kGame);
    json.replace(json.find("%s"), 2, GetParam() ? "true" : "false");
    qmtest::RunResult run = qmtest::PackAndRun(json);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Called as functions, obj_b and shared are the scripts.
    const std::vector<std::string> expected = {"0 1 1 2 2 0 1", "77 11 16711680 4 3"};
    EXPECT_EQ(gametest::GameLines(run.output), expected) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Games, ResourceNames, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "precompiled" : "source");
                         });

}  // namespace
