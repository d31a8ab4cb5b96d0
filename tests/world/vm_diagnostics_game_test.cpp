// Games run with "-trace" and "-bp", from source and precompiled: the trace
// lines and break points name the same units either way, and a VM error
// names the line its code stands on.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
