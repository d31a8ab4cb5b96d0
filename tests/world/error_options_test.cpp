// The game's error options reach the running game: the unset-variable flag
// (reading a never-set variable stops the code with a VM error), display
// errors (the error dialog) and abort on all errors (every error is fatal),
// each through a real game, from source and precompiled.  Also: a fatal
// error while a room starts ends the run with the fatal exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using Lines = std::vector<std::string>;

// One object in one room; `options` is the options object's members.
std::string Game(const std::string& stepCode, const std::string& options, bool precompile) {
    return std::string(R"({"name": "g", "precompile": )") + (precompile ? "true" : "false") +
           R"(, "options": {)" + options + R"(},
      "objects": [{"name": "obj_t", "events": [{"type": "step", "code": ")" + stepCode + R"("}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_t"}]}]})";
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class UnsetVariables : public testing::TestWithParam<bool> {};

TEST_P(UnsetVariables, ReadAsZeroUnlessTheFlagMakesThemAnError) {
    const std::string code = R"(show_debug_message(\"> \" + string(never_set + 1)); game_end();)";
    qmtest::RunResult clear = qmtest::PackAndRun(Game(code, R"("unset_variable_error": false)", GetParam()));
    EXPECT_EQ(clear.exitCode, 0) << clear.output;
    EXPECT_EQ(qmtest::GameLines(clear.output), Lines{"1"}) << clear.output;

    qmtest::RunResult set = qmtest::PackAndRun(Game(code, R"("unset_variable_error": true)", GetParam()));
    EXPECT_NE(set.exitCode, 0) << set.output;
    EXPECT_NE(set.output.find("Push :: Execution Error - Variable Get"), std::string::npos) << set.output;
    // The message names the variable, also when no code was compiled at load.
    EXPECT_NE(set.output.find(".never_set(100000, "), std::string::npos) << set.output;
    // (The error's report quotes the source line, so only the printed value tells.)
    Lines lines = qmtest::GameLines(set.output);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "1"), lines.end()) << "the code stops at the read";
}

INSTANTIATE_TEST_SUITE_P(SourceAndPrecompiled, UnsetVariables, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "precompiled" : "source"); });

struct ErrorOptionCase {
    const char* name;
    bool display;
    bool abortOnAll;
    size_t dialogs;   // how often the error dialog was shown
    size_t reported;  // "ERROR!!!" lines on the console
    int exitCode;
};

const ErrorOptionCase kErrorOptionCases[] = {
    {"display_no_abort", true, false, 2, 2, 0},
    {"silent_no_abort", false, false, 0, 2, 0},
    // The first error is fatal: shown once (with Abort only), the second shows nothing.
    {"display_abort", true, true, 1, 1, 2},
    {"silent_abort", false, true, 0, 1, 2},
};

class ErrorOptions : public testing::TestWithParam<ErrorOptionCase> {};

TEST_P(ErrorOptions, DecideTheDialogAndWhetherTheGameEnds) {
    const ErrorOptionCase& c = GetParam();
    // Two errors that are not fatal by themselves, in one step event.
    const std::string code =
        R"(instance_create('a', 0, obj_t); show_debug_message(\"> first\"); )"
        R"(instance_create('b', 0, obj_t); show_debug_message(\"> second\"); game_end();)";
    std::string options = std::string(R"("display_errors": )") + (c.display ? "true" : "false") +
                          R"(, "abort_on_error": )" + (c.abortOnAll ? "true" : "false");
    for (bool precompile : {false, true}) {
        qmtest::RunResult run = qmtest::PackAndRun(Game(code, options, precompile));
        SCOPED_TRACE(precompile ? "precompiled" : "source");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        // The dialog's text starts with its rule of 43 underscores.
        EXPECT_EQ(Count(run.output, std::string(43, '_')), c.dialogs) << run.output;
        EXPECT_EQ(Count(run.output, "ERROR!!! :: "), c.reported) << run.output;
        Lines lines = qmtest::GameLines(run.output);
        ASSERT_FALSE(lines.empty()) << run.output;
        EXPECT_EQ(lines.front(), "first") << "the event goes on after the error";
    }
}

INSTANTIATE_TEST_SUITE_P(Games, ErrorOptions, testing::ValuesIn(kErrorOptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FatalErrors, WhileARoomStartsEndTheRunWithTheFatalExitCode) {
    std::string json = R"({"name": "g", "objects": [{"name": "obj_t", "events": [
      {"type": "create", "code": "room_goto(7);"}, {"type": "step", "code": "game_end();"}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_t"}]}]})";
    qmtest::RunResult run = qmtest::PackAndRun(json);
    EXPECT_NE(run.output.find("Unexisting room number: 7"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 2) << run.output;
}

}  // namespace
