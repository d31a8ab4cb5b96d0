// Resource built-ins called in this process on a loaded game: the forms a
// compiled game cannot reach (script_execute with more arguments than a call
// may have) and the table edits that must leave nothing dangling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/media_families.h"
#include "resources/game_file.h"
#include "resources/object.h"
#include "resources/script.h"
#include "resources/timeline.h"
#include "support/builtin_call.h"
#include "support/test_support.h"

namespace {

using qmtest::CallBuiltin;
using qmtest::CallBuiltinReal;

class ResourceBuiltinsTest : public ::testing::Test {
protected:
    // The static flag enters the resource functions once per process; the game itself is packed
    // and loaded for every test, and TearDown frees it so each test loads a fresh copy.
    void SetUp() override {
        static bool entered = false;
        if (!entered) qmtest::EnterBuiltins(InitResourceFunctions);
        entered = true;
        const std::string project = R"({"name": "res",
          "scripts": [{"name": "scr_count", "code": "return argument_count;"},
                      {"name": "scr_last", "code": "return argument14;"}],
          "objects": [{"name": "obj_a"}, {"name": "obj_b", "parent": "obj_a"}]})";
        ASSERT_TRUE(qmtest::PackAndLoad(dir_, project, &bytes_));
        // Compiling prints to standard output; the capture keeps that out of the test log, and the
        // result is checked only after the capture ends, so ASSERT cannot leave stdout captured.
        testing::internal::CaptureStdout();
        const bool compiled = Script_Prepare();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(compiled);
    }
    void TearDown() override { Wad_Free(); }
    qmtest::TempDir dir_;
    std::vector<uint8_t> bytes_;
};

TEST_F(ResourceBuiltinsTest, ScriptExecutePassesAtMostFifteenArguments) {
    const int count = Script_Find("scr_count"), last = Script_Find("scr_last");
    // 19 arguments after the script id reach scr_count as 15, the most script_execute passes on.
    EXPECT_EQ(CallBuiltinReal("script_execute", {count, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                  18, 19}),
              15);
    // argument14 is the 15th argument, here the number 15; the 16th is dropped.
    EXPECT_EQ(CallBuiltinReal("script_execute", {last, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), 15);
    EXPECT_EQ(CallBuiltinReal("script_execute", {count}), 0);
    // The same holds for strings: 15 letters, so argument14 is o.
    EXPECT_EQ(CallBuiltin("script_execute", {last, "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                             "n", "o"}).text,
              "o");
}

}  // namespace
