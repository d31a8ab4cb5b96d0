// The runtime as a program: games made by quillpack, run headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

constexpr char kOneRoomGame[] = R"({"name": "e2e", "rooms": [{"name": "room0", "speed": 60}]})";

// Asserts that the lines appear in this order in the output.
void ExpectInOrder(const std::string& output, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << output;
        at = found + line.size();
    }
}

TEST(StartupEndToEnd, ConsoleLinesOfStartUpInOrder) {
    qmtest::RunResult run = qmtest::PackAndRun(kOneRoomGame);
    ExpectInOrder(run.output, {"RunnerLoadGame() - ", "IFF wad found\n", "Get Resolution\n", "HighScore..", "Game..",
                               "Math..", "Graphic..", "Action..", "File..", "Resource..", "Interaction..", "3D..",
                               "Particle..", "Misc..", "DS..", "Sound..", "DPlay..", "Physics..", "Buffers..",
                               "Kibo..", "Fini\n", "Create Window\n", "AdjustWindowRectEx\n", "RegisterClassEx\n",
                               "CreateWindowEx\n", "Init Graphics\n"});
}

TEST(StartupEndToEnd, AMissingGameFileFailsWithACodeOfOne) {
    qmtest::TempDir dir;
    qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", dir.File("none.win")});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("Failed to load the game\n"), std::string::npos) << run.output;
}

TEST(StartupEndToEnd, DataWinBesideTheExecutableWinsOverTheCommandLine) {
    qmtest::TempDir dir;
    std::vector<uint8_t> game = qmtest::PackBytes(kOneRoomGame);
    std::string program = dir.File("quillmark");
    std::filesystem::copy_file(qmtest::RuntimePath(), program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    qmtest::WriteBytes(dir.File("data.win"), game);
    qmtest::RunResult run = qmtest::Run({program, "-game", dir.File("elsewhere.win"), "-debug"});
    EXPECT_NE(run.output.find("RunnerLoadGame() - " + dir.File("data.win")), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("elsewhere.win"), std::string::npos) << run.output;
}

TEST(StartupEndToEnd, WithoutADisplayTheRuntimeSaysSoAndFails) {
    qmtest::TempDir dir;
    // No display server and no offscreen driver asked for: SDL finds nothing usable.
    std::string command = "env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY " + qmtest::RuntimePath() +
                          " -game " + dir.File("g.win");
    qmtest::RunResult run = qmtest::Run({"/bin/sh", "-c", command});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("No display is available"), std::string::npos) << run.output;
}

TEST(StartupEndToEnd, TheCommandLineArrayKeepsItsMarkerInTheExecutable) {
    std::vector<uint8_t> program = qmtest::ReadBytes(qmtest::RuntimePath());
    std::string bytes(program.begin(), program.end());
    const std::string marker = "kibogames_command_line_array_starts_here_No_Really!!__It DOES!!";
    size_t first = bytes.find(marker);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(bytes.find(marker, first + 1), std::string::npos) << "exactly one copy, the array itself";
    // The array is 8192 bytes: the marker is followed by zero bytes.
    ASSERT_GE(bytes.size(), first + 8192);
    for (size_t i = first + marker.size(); i < first + 8192; ++i) ASSERT_EQ(bytes[i], '\0');
}

}  // namespace
