// Starting the runtime the way a new user does: ./run.sh with a game path
// relative to the folder they are in, and files that are not games.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

const char kPrintingGame[] = R"({"name": "g", "objects": [{"name": "obj_t", "events": [
  {"type": "create", "code": "show_debug_message(\"> started\"); game_end();"}]}],
  "rooms": [{"name": "r0", "instances": [{"object": "obj_t"}]}]})";

std::string BuildDir() {
    std::string runtime = qmtest::RuntimePath();
    return runtime.substr(0, runtime.rfind('/'));
}

// run.sh from `folder` (through env -C, no shell), playing what the test's
// build folder holds.
qmtest::RunResult RunScriptFrom(const std::string& folder, const std::string& game) {
    return qmtest::Run({"/usr/bin/env", "-C", folder, "QM_SKIP_BUILD=1", "QM_BUILD_DIR=" + BuildDir(), "bash",
                        qmtest::SourcePath("run.sh"), game});
}

TEST(RunScript, TakesARelativeGamePathFromTheCallersFolder) {
    qmtest::TempDir dir;
    std::string game;
    ASSERT_EQ(qmtest::Pack(dir, kPrintingGame, &game).exitCode, 0);
    qmtest::RunResult run = RunScriptFrom(dir.Path(), "GAME.win");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(qmtest::GameLines(run.output), std::vector<std::string>{"started"}) << run.output;

    qmtest::RunResult missing = RunScriptFrom(dir.Path(), "nope.win");
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_NE(missing.output.find("no such game file: " + dir.Path() + "/nope.win"), std::string::npos)
        << missing.output;
}

TEST(WrongFiles, AFileThatIsNotAGameIsNamedAsSuch) {
    qmtest::TempDir dir;
    const std::pair<const char*, std::string> kFiles[] = {
        {"project.json", kPrintingGame},
        {"image.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"tiny.win", "FO"},
    };
    for (const auto& [name, content] : kFiles) {
        qmtest::WriteFile(dir.File(name), content);
        qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", dir.File(name)});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(dir.File(name) + " is not a game data file"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("damaged"), std::string::npos) << run.output;
    }
}

}  // namespace
