// A game on the tree walker ("-oldexec"): a run-time error is reported like
// a compile error (line, position, message) through the error reporter, and
// the game goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

TEST(TreeWalkerGame, ARunTimeErrorIsReportedWithItsLineAndTheGameGoesOn) {
    const std::string json = R"({"name": "g", "objects": [{"name": "obj_a", "events": [
        {"type": "create", "code": "a = 1;\ns = \"x\";\nb = s - 1;\nshow_debug_message(\"> not reached\");"},
        {"type": "step", "code": "show_debug_message(\"> step\"); game_end();"}]}],
        "rooms": [{"name": "r", "instances": [{"object": "obj_a"}]}]})";
    qmtest::RunResult run = qmtest::PackAndRun(json, {"-oldexec"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Error in code at line 3:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("at position 7: Wrong type of arguments to -."), std::string::npos) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), std::vector<std::string>{"step"}) << run.output;
}

}  // namespace
