// Global variables in whole games, from source and precompiled: global.x
// written and read in one event, across instances and inside with, global
// arrays, and globalvar declarations.  Games print with a "> " prefix.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "game_flow_test_game.h"
#include "support/test_support.h"

namespace {

using Lines = std::vector<std::string>;

// One game run as a program. name labels the test and its failure output. expected holds the "> "
// lines without the prefix, in order.
struct GlobalCase {
    const char* name;
    const char* json;  // without the "precompile" key
    Lines expected;
};

// gtest calls PrintTo to show a parameter; printing only the name keeps the whole JSON out of
// failure messages.
void PrintTo(const GlobalCase& c, std::ostream* out) { *out << c.name; }

// Worked example for the second case: obj_a sets global.x to 5 and adds 2, so obj_b prints 7.
// Inside with (obj_a), global.x + x is 7 + 1 = 8. The expected order relies on obj_a's create
// event running before obj_b's.
const GlobalCase kCases[] = {
    {"written_and_read_in_one_event",
     R"({"name": "g", "objects": [{"name": "obj_a", "events": [{"type": "create", "code":
        "global.x = 5; show_debug_message(\"> \" + string(global.x)); game_end();"}]}],
        "rooms": [{"name": "r0", "instances": [{"object": "obj_a"}]}]})",
     {"5"}},
    {"seen_by_other_instances_and_inside_with",
     R"({"name": "g", "objects": [
        {"name": "obj_a", "events": [{"type": "create", "code": "global.x = 5; global.x += 2; x = 1;"}]},
        {"name": "obj_b", "events": [{"type": "create", "code":
          "show_debug_message(\"> \" + string(global.x)); with (obj_a) show_debug_message(\"> with \" + string(global.x + x)); game_end();"}]}],
        "rooms": [{"name": "r0", "instances": [{"object": "obj_a"}, {"object": "obj_b"}]}]})",
     {"7", "with 8"}},
    {"arrays",
     R"({"name": "g", "objects": [{"name": "obj_a", "events": [{"type": "create", "code":
        "global.a[2] = 9; global.a[1, 3] = 4; show_debug_message(\"> \" + string(global.a[2]) + \" \" + string(global.a[1, 3])); game_end();"}]}],
        "rooms": [{"name": "r0", "instances": [{"object": "obj_a"}]}]})",
     {"9 4"}},
    // A declared name is the global itself, in the declaring event and in others.
    {"globalvar",
     R"({"name": "g", "objects": [
        {"name": "obj_a", "events": [{"type": "create", "code":
          "globalvar gv; gv = 7; show_debug_message(\"> \" + string(global.gv)); global.gv = 3; show_debug_message(\"> \" + string(gv));"}]},
        {"name": "obj_b", "events": [{"type": "create", "code":
          "gv += 1; show_debug_message(\"> \" + string(global.gv)); game_end();"}]}],
        "rooms": [{"name": "r0", "instances": [{"object": "obj_a"}, {"object": "obj_b"}]}]})",
     {"7", "3", "4"}},
    // Declared, the name reads as the global 0 before anything is written.
    {"globalvar_read_before_written",
     R"({"name": "g", "objects": [{"name": "obj_a", "events": [{"type": "create", "code":
        "x = 1; globalvar gw; show_debug_message(\"> \" + string(gw)); gw = 2; show_debug_message(\"> \" + string(global.gw)); game_end();"}]}],
        "rooms": [{"name": "r0", "instances": [{"object": "obj_a"}]}]})",
     {"0", "2"}},
};

// Inserts the key right after the first '{', which opens the top-level object, with a trailing
// comma because "name" follows.
std::string WithPrecompile(const std::string& json, bool precompile) {
    std::string out = json;
    out.insert(out.find('{') + 1, precompile ? R"("precompile": true, )" : R"("precompile": false, )");
    return out;
}

using Param = std::tuple<GlobalCase, bool>;

class GlobalVarsGame : public testing::TestWithParam<Param> {};

TEST_P(GlobalVarsGame, PrintsTheGlobalsValues) {
    // Each case runs twice, from source and precompiled, against the same expected lines.
    const auto& [c, precompile] = GetParam();
    qmtest::RunResult run = qmtest::PackAndRun(WithPrecompile(c.json, precompile));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(gametest::GameLines(run.output), c.expected) << run.output;
}

// Combine pairs every case with both settings. The generator names each test after the case plus
// "_precompiled" or "_source", so case names must keep to the letters, digits and underscores
// gtest allows.
INSTANTIATE_TEST_SUITE_P(Games, GlobalVarsGame, testing::Combine(testing::ValuesIn(kCases), testing::Bool()),
                         [](const testing::TestParamInfo<Param>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_precompiled" : "_source");
                         });

}  // namespace
