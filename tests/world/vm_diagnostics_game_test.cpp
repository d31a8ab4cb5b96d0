// Games run with "-trace" and "-bp", from source and precompiled: the trace
// lines and break points name the same units either way, and a VM error
// names the line its code stands on.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

std::string Project(bool precompile, const std::string& createCode) {
    return std::string(R"({"name": "g", "precompile": )") + (precompile ? "true" : "false") +
           R"(, "scripts": [{"name": "scr_two", "code": "var a;\na = 2;\nreturn a;"}],
       "objects": [{"name": "obj_a", "events": [{"type": "create", "code": ")" +
           createCode + R"("}]}], "rooms": [{"name": "r", "instances": [{"object": "obj_a"},
           {"object": "obj_a", "code": "y = 1;"}]}]})";
}

TEST(VMDiagnosticsGame, TraceAndBreakPointsNameTheSameUnitsFromSourceAndPrecompiled) {
    const std::string code = R"(x = scr_two();\nshow_debug_message(\"> \" + string(x));\ngame_end();)";
    for (bool precompile : {false, true}) {
        qmtest::RunResult run = qmtest::PackAndRun(
            Project(precompile, code), {"-trace", "-bp", "Script.scr_two@2", "-bp", "Object.obj_a.Create.0@3"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const char* line : {"script = Object.obj_a.Create.0\n", "script = Instance.r.1\n",
                                 "script call = Script.scr_two\n",
                                 "func call = show_debug_message\n", "Break point Script.scr_two@2\n",
                                 "Break point Object.obj_a.Create.0@3\n"})
            EXPECT_NE(run.output.find(line), std::string::npos) << precompile << " " << line << run.output;
        EXPECT_EQ(run.output.find("Break point Script.scr_two@1"), std::string::npos);
        EXPECT_EQ(qmtest::GameLines(run.output), std::vector<std::string>{"2"});  // game_end in the first
    }
}

TEST(VMDiagnosticsGame, AnErrorOnTheSecondLineOfACreateEventNamesIt) {
    for (bool precompile : {false, true}) {
        qmtest::RunResult run = qmtest::PackAndRun(Project(precompile, R"(\ns = \"x\"; b = s + 1;)"));
        EXPECT_EQ(run.exitCode, 255) << run.output;
        EXPECT_NE(run.output.find(" at Object.obj_a.Create.0 (line 2) - s = \"x\"; b = s + 1;\n"), std::string::npos)
            << precompile << "\n" << run.output;
    }
}

// Runaway and deep recursion end the game with the fatal stack overflow
// report, at every depth and wherever the overflow falls (a called script's
// start, the middle of an argument list, inside a with), and the frames it
// abandons are freed without touching memory outside the stack: a table of
// games, run again on the tree walker (the "Games" tables run there too).
struct RecursionCase {
    const char* name;
    const char* createCode;
    std::vector<std::string> args;
};

const RecursionCase kRecursionCases[] = {
    {"unbounded", "x = 1 + scr_rec(0);", {}},
    {"depth_1000", "x = scr_to(0, 1000);", {}},
    {"depth_5000", "x = scr_to(0, 5000);", {}},
    {"depth_20000", "x = scr_to(0, 20000);", {}},
    {"depth_50000", "x = scr_to(0, 50000);", {}},
    {"in_an_argument_list", "x = scr_arg(0, 5000);", {}},
    {"inside_with", "x = scr_with(0, 5000);", {}},
    {"while_watched", "x = scr_to(0, 5000);", {"-bp", "Script.scr_pair@1"}},
    {"through_instance_create", "instance_create(0, 0, obj_again);", {}},
    {"nested_code_at_each_level", "x = scr_nested(0);", {}},
};

void PrintTo(const RecursionCase& c, std::ostream* out) { *out << c.name; }

// The game ended with the fatal stack overflow report and the VM's exit code.
void ExpectFatalStackOverflow(const qmtest::RunResult& run) {
    EXPECT_EQ(run.exitCode, 255) << run.output;
    EXPECT_NE(run.output.find("ERROR!!! :: FATAL ERROR in"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("VMError!! Occurred - Stack overflow..."), std::string::npos) << run.output;
}

class DeepRecursion : public testing::TestWithParam<RecursionCase> {};

TEST_P(DeepRecursion, EndsWithTheFatalStackOverflow) {
    // Each level of scr_nested holds a 300 deep expression around its call.
    std::string nested = "scr_nested(argument0 + 1)";
    for (int i = 0; i < 300; ++i) nested = "0 + (" + nested + ")";
    const std::string json = std::string(R"({"name": "g", "scripts": [
        {"name": "scr_rec", "code": "return scr_rec(argument0 + 1);"},
        {"name": "scr_to", "code": "if (argument0 >= argument1) return 0; return scr_to(argument0 + 1, argument1) + 1;"},
        {"name": "scr_pair", "code": "return argument0 + argument1;"},
        {"name": "scr_arg", "code": "if (argument0 >= argument1) return 0; return scr_pair(1, scr_arg(argument0 + 1, argument1));"},
        {"name": "scr_with", "code": "if (argument0 >= argument1) return 0; var res; with (self) res = scr_with(argument0 + 1, argument1); return res;"},
        {"name": "scr_nested", "code": "return )") + nested + R"(;"}],
      "objects": [{"name": "obj_a", "events": [{"type": "create", "code": ")" + GetParam().createCode + R"( game_end();"}]},
        {"name": "obj_again", "events": [{"type": "create", "code": "instance_create(0, 0, obj_again);"}]}],
      "rooms": [{"name": "r", "instances": [{"object": "obj_a"}]}]})";
    ExpectFatalStackOverflow(qmtest::PackAndRun(json, GetParam().args));
}

INSTANTIATE_TEST_SUITE_P(Games, DeepRecursion, testing::ValuesIn(kRecursionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A fatal stack overflow in code that a built-in runs ends the game at once,
// whichever built-in it runs through: no code after the built-in's call runs
// (each route is followed by a line and an endless loop), nor any later code
// (the creation code of the room's next instance does the same once armed).
enum class Driver { kCreate, kAlarm, kMoment };  // the event of obj_a that starts the route

struct NestedRunCase {
    const char* name;
    Driver driver;
    const char* route;
};

const NestedRunCase kNestedRunCases[] = {
    {"event_user", Driver::kCreate, "event_user(3);"},
    {"event_perform", Driver::kCreate, "event_perform(ev_other, ev_user4);"},
    {"script_execute", Driver::kCreate, "script_execute(scr_exec);"},
    {"execute_string", Driver::kCreate, "global.s = 'execute_string(global.s);'; execute_string(global.s);"},
    {"execute_file", Driver::kCreate,
     "global.f = 'rec.qsl'; var h; h = file_text_open_write(global.f); "
     "file_text_write_string(h, 'execute_file(global.f);'); file_text_close(h); execute_file(global.f);"},
    {"instance_create_of_its_own_object", Driver::kCreate, "instance_create(0, 0, obj_again);"},
    {"inside_with", Driver::kCreate, "with (self) event_user(3);"},
    {"alarm_performing_itself", Driver::kAlarm, "event_perform(ev_alarm, 0);"},
    {"timeline_moment", Driver::kMoment, "event_user(3);"},
};

void PrintTo(const NestedRunCase& c, std::ostream* out) { *out << c.name; }

class FatalErrorInNestedRun : public testing::TestWithParam<NestedRunCase> {};

TEST_P(FatalErrorInNestedRun, EndsTheGameAtOnce) {
    const NestedRunCase& c = GetParam();
    // The line is joined as it is printed: the report quotes source lines, never the whole line.
    const std::string after = R"(show_debug_message(\"after\" + \" the route\"); while (true) {})";
    const std::string code = "global.armed = 1; " + std::string(c.route) + " " + after;
    const std::string late = "if (global.armed) { " + after + " }";
    auto in = [&](Driver driver, const char* otherwise) {
        return c.driver == driver ? code : std::string(otherwise);
    };
    const char* start =
        c.driver == Driver::kAlarm ? "alarm[0] = 1;" : "timeline_index = tl_a; timeline_running = true;";
    const std::string json = R"({"name": "g",
      "scripts": [{"name": "scr_exec", "code": "script_execute(scr_exec);"}],
      "timelines": [{"name": "tl_a", "moments": [{"step": 0, "code": ")" + in(Driver::kMoment, "") + R"("}]}],
      "objects": [{"name": "obj_a", "events": [
          {"type": "create", "code": ")" + in(Driver::kCreate, start) + R"("},
          {"type": "alarm", "number": 0, "code": ")" + in(Driver::kAlarm, "") + R"("},
          {"type": "other", "number": 13, "code": "event_user(3);"},
          {"type": "other", "number": 14, "code": "event_perform(ev_other, ev_user4);"}]},
        {"name": "obj_again", "events": [{"type": "create", "code": "instance_create(0, 0, obj_again);"}]},
        {"name": "obj_late"}],
      "rooms": [{"name": "r", "instances": [{"object": "obj_a", "code": "global.armed = 0;"},
          {"object": "obj_late", "code": ")" + late + R"("}]}]})";
    // execute_file's text is written to the save folder.
    qmtest::TempDir data;
    qmtest::EnvironmentGuard environment;
    environment.Set("XDG_DATA_HOME", data.Path().c_str());
    qmtest::RunResult run = qmtest::PackAndRun(json);
    ExpectFatalStackOverflow(run);
    EXPECT_EQ(run.output.find("after the route"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Games, FatalErrorInNestedRun, testing::ValuesIn(kNestedRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
