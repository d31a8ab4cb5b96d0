// The runtime as a program: games made by quillpack, run headless.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// The smallest runnable project: one room, no objects, so a run stays in its main loop until it is
// stopped.
constexpr char kOneRoomGame[] = R"({"name": "e2e", "rooms": [{"name": "room0", "speed": 60}]})";

// Asserts that the lines appear in this order in the output.
void ExpectInOrder(const std::string& output, const std::vector<std::string>& lines) {
    // Each search starts where the previous match ended, so a line found only before an earlier
    // one counts as missing; the ASSERT leaves only this helper, and the test goes on.
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << output;
        at = found + line.size();
    }
}

// Runs the runtime until `marker` appears in its output, then asks it to
// quit with SIGTERM, as a service manager would: an orderly shutdown whose
// exit code (128 + 15) says how the run ended.
constexpr int kEndedBySigterm = 128 + 15;

// The marker is handed to qmtest::Run, which stops the run with SIGTERM once it appears.
qmtest::RunResult RunUntilThenQuit(const std::vector<std::string>& argv, const std::string& marker) {
    return qmtest::Run(argv, marker);
}

TEST(StartupEndToEnd, ConsoleLinesOfStartUpInOrderAndAnOrderlyQuit) {
    qmtest::TempDir dir;
    std::string game;
    ASSERT_EQ(qmtest::Pack(dir, kOneRoomGame, &game).exitCode, 0);
    qmtest::RunResult run = RunUntilThenQuit({qmtest::RuntimePath(), "-game", game}, "Entering main loop.\n");
    EXPECT_EQ(run.exitCode, kEndedBySigterm) << run.output;
    // The list spans loading, the subsystem start-up, window and graphics set-up, the game's start
    // and the first memory stats after entering the main loop.
    ExpectInOrder(run.output, {"RunnerLoadGame() - ", "IFF wad found\n", "Get Resolution\n", "HighScore..", "Game..",
                               "Math..", "Graphic..", "Action..", "File..", "Resource..", "Interaction..", "3D..",
                               "Particle..", "Misc..", "DS..", "Sound..", "DPlay..", "Physics..", "Buffers..",
                               "Kibo..", "Fini\n", "Create Window\n", "AdjustWindowRectEx\n", "RegisterClassEx\n",
                               "CreateWindowEx\n", "Init Graphics\n", "Create Score Form\n",
                               "Create Load Form\n", "Create Error Form\n", "PrepareGame()\n", "Run_Start\n",
                               "Entering main loop.\n", "Current Memory Stats\n"});
}

TEST(StartupEndToEnd, GameEndFromAStepEndsTheRunInOrder) {
    const char* project = R"({"name": "ender", "objects": [{"name": "quitter", "events": [
        {"type": "create", "code": "show_debug_message(\"created\");"},
        {"type": "step", "code": "game_end();"}]}],
        "rooms": [{"name": "room0", "speed": 60, "instances": [{"object": "quitter", "x": 1, "y": 2}]}]})";
    qmtest::RunResult run = qmtest::PackAndRun(project);
    // game_end in the first step ends the run with code 0, and "created" between StartGame() and
    // its DONE line shows create events run inside StartGame.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ExpectInOrder(run.output, {"Run_Start\n", "StartGame()\n", "created\n", "StartGame() - DONE\n",
                               "Entering main loop.\n"});
}

TEST(StartupEndToEnd, AQuotedGamePathWithBlanksAndNonAsciiCharacters) {
    qmtest::TempDir dir;
    // A folder name with a blank and non-ASCII bytes, which the logged path must keep unchanged.
    std::string folder = dir.File("my g\xC3\xA4mes");
    std::filesystem::create_directory(folder);
    qmtest::WriteBytes(folder + "/spiel 1.win", qmtest::PackBytes(kOneRoomGame));
    qmtest::RunResult run =
        RunUntilThenQuit({qmtest::RuntimePath(), "-game", folder + "/spiel 1.win"}, "Entering main loop.\n");
    EXPECT_EQ(run.exitCode, kEndedBySigterm) << run.output;
    EXPECT_NE(run.output.find("RunnerLoadGame() - " + folder + "/spiel 1.win\n"), std::string::npos) << run.output;
}

// A script that never gives control back cannot hold the run.
TEST(StartupEndToEnd, SigtermEndsARunWhoseScriptNeverReturns) {
    qmtest::TempDir dir;
    std::string game;
    const char* busy = R"({"name": "busy", "objects": [{"name": "obj_t", "events": [
      {"type": "step", "code": "show_debug_message(\"> looping\"); while (true) {}"}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_t"}]}]})";
    ASSERT_EQ(qmtest::Pack(dir, busy, &game).exitCode, 0);
    // Waiting for the step's message means SIGTERM arrives while the script is inside its endless
    // loop.
    qmtest::RunResult run = RunUntilThenQuit({qmtest::RuntimePath(), "-game", game}, "> looping");
    EXPECT_EQ(run.exitCode, kEndedBySigterm) << run.output;
}

TEST(StartupEndToEnd, ALongCommandLineIsCutAt8191Characters) {
    qmtest::TempDir dir;
    std::string game = dir.File("game.win");
    qmtest::WriteBytes(game, qmtest::PackBytes(kOneRoomGame));
    // The options after the cut are never seen: no game file is given.
    std::string filler(9000, 'x');
    // 9000 characters pass the limit before "-game", so the game path is lost and the run fails
    // with 1.
    qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), filler, "-game", game});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("No game data file"), std::string::npos) << run.output;
    // Up to the limit they are.
    std::string shorter(8191 - qmtest::RuntimePath().size() - game.size() - 10, 'x');
    run = RunUntilThenQuit({qmtest::RuntimePath(), shorter, "-game", game}, "Entering main loop.\n");
    EXPECT_EQ(run.exitCode, kEndedBySigterm) << run.output.substr(0, 2000);
}

TEST(StartupEndToEnd, AMissingGameFileFailsWithACodeOfOne) {
    qmtest::TempDir dir;
    qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", dir.File("none.win")});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    // The file is named but absent, a case distinct from "No game data file" when none is given.
    EXPECT_NE(run.output.find("Failed to load the game\n"), std::string::npos) << run.output;
}

TEST(StartupEndToEnd, DataWinBesideTheExecutableWinsOverTheCommandLine) {
    qmtest::TempDir dir;
    std::vector<uint8_t> game = qmtest::PackBytes(kOneRoomGame);
    std::string program = dir.File("quillmark");
    // A copy of the runtime in the temporary folder, made executable, so data.win can lie beside
    // it.
    std::filesystem::copy_file(qmtest::RuntimePath(), program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    qmtest::WriteBytes(dir.File("data.win"), game);
    qmtest::RunResult run =
        RunUntilThenQuit({program, "-game", dir.File("elsewhere.win"), "-debug"}, "Entering main loop.\n");
    EXPECT_NE(run.output.find("RunnerLoadGame() - " + dir.File("data.win")), std::string::npos) << run.output;
    // The path from -game must appear nowhere in the output, not even in a message.
    EXPECT_EQ(run.output.find("elsewhere.win"), std::string::npos) << run.output;
}

// With no "data.win" beside the program and no "-game", the player picks the
// game file in the desktop's open-file dialog (a stand-in zenity here); only
// a cancelled or missing dialog ends the run.
TEST(StartupEndToEnd, WithoutAGameFileThePlayerPicksOne) {
    // The chooser is the only program on PATH, in bin; the game sits in dir, so its working
    // directory shows which folder the run used.
    qmtest::TempDir dir, bin;
    std::string game;
    ASSERT_EQ(qmtest::Pack(dir, R"({"name": "picked", "objects": [{"name": "o", "events": [
        {"type": "create", "code": "show_debug_message('> ran ' + working_directory); game_end();"}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "o"}]}]})", &game).exitCode, 0);
    // Each case's zenity is a shell script that writes its arguments to bin/args and then runs its
    // body; with a body of "echo '%s'" it prints the packed game's path.
    const struct {
        const char* name;
        const char* zenity;  // the chooser's script; null: no chooser at all
        int exitCode;
        bool ran;
    } cases[] = {
        {"a file chosen", "echo '%s'", 0, true},
        {"the dialog cancelled", "exit 1", 1, false},
        {"no dialog to show", nullptr, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qmtest::EnvironmentGuard env;
        env.Set("PATH", bin.Path().c_str());
        const std::string zenity = bin.File("zenity");
        // Removes the previous case's script, so the "no dialog to show" case finds no zenity at
        // all.
        std::remove(zenity.c_str());
        if (c.zenity != nullptr) {
            char body[1024];
            std::snprintf(body, sizeof body, c.zenity, game.c_str());
            qmtest::WriteFile(zenity, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + bin.File("args") + "\n" + body + "\n");
            chmod(zenity.c_str(), 0755);
        }
        qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath()});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_EQ(qmtest::GameLines(run.output) == std::vector<std::string>{"ran " + dir.Path()}, c.ran)
            << run.output;
        EXPECT_EQ(run.output.find("No game data file") != std::string::npos, !c.ran) << run.output;
        if (c.zenity != nullptr) {
            // The chooser must have been asked for one file with a filter showing all files.
            EXPECT_EQ(qmtest::ReadConfinedText(bin.File("args")), "--file-selection\n--file-filter=All Files (*.*) | *\n");
        }
    }
}

TEST(StartupEndToEnd, WithoutADisplayTheRuntimeSaysSoAndFails) {
    qmtest::TempDir dir;
    // No display server and no offscreen driver asked for: SDL finds nothing usable.
    std::string command = "env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY " + qmtest::RuntimePath() +
                          " -game " + dir.File("g.win");
    // Without a display server or a driver chosen in the environment the runtime must stop with
    // its own message; g.win need not exist, since the message comes first.
    qmtest::RunResult run = qmtest::Run({"/bin/sh", "-c", command});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find("No display is available"), std::string::npos) << run.output;
}

// Without a "window" key the game opens at the size its first room draws at:
// the extent of the visible view ports, else the room's size.  Both the
// window and the device's back buffer take it.
TEST(StartupEndToEnd, TheWindowOpensAtTheSizeOfTheFirstRoomsPorts) {
    struct Case {
        const char* name;
        const char* project;  // members after "name", the room "rm_main" holding obj_probe
        const char* size;
    };
    // In visible_ports_only the visible ports reach x 320+200 = 520 and y 20+280 = 300, giving
    // 520x300, while the invisible 900x900 port is ignored; views_off falls back to the room's
    // 300x200 because views are not enabled.
    const Case cases[] = {
        {"no_views", R"("rooms": [{"name": "rm_main", "width": 320, "height": 240, ROOM}])", "320x240"},
        {"one_view_scaled_up",
         R"("rooms": [{"name": "rm_main", "width": 320, "height": 240, "views_enabled": true,
             "views": [{"visible": true, "wview": 320, "hview": 240, "wport": 640, "hport": 480}], ROOM}])",
         "640x480"},
        {"visible_ports_only",
         R"("rooms": [{"name": "rm_main", "width": 320, "height": 240, "views_enabled": true,
             "views": [{"visible": true, "wport": 320, "hport": 240},
                       {"visible": true, "xport": 320, "yport": 20, "wport": 200, "hport": 280},
                       {"visible": false, "wport": 900, "hport": 900}], ROOM}])",
         "520x300"},
        {"views_off", R"("rooms": [{"name": "rm_main", "width": 300, "height": 200,
             "views": [{"visible": true, "wport": 640, "hport": 480}], ROOM}])",
         "300x200"},
        {"first_of_the_room_order",
         R"("room_order": ["rm_main", "rm_small"], "rooms": [{"name": "rm_small", "width": 100, "height": 100},
             {"name": "rm_main", "width": 320, "height": 240, "views_enabled": true,
              "views": [{"visible": true, "wport": 480, "hport": 360}], ROOM}])",
         "480x360"},
        {"window_key_wins", R"("window": {"width": 400, "height": 300}, "rooms": [{"name": "rm_main", "width": 320,
             "height": 240, "views_enabled": true, "views": [{"visible": true, "wport": 640, "hport": 480}], ROOM}])",
         "400x300"},
    };
    const std::string room = R"("instances": [{"object": "obj_probe"}])";
    const std::string probe = R"("objects": [{"name": "obj_probe", "events": [{"type": "step", "code":
        "show_debug_message(\"> \" + string(window_get_width()) + \"x\" + string(window_get_height())); game_end();"}]}])";
    for (const Case& c : cases) {
        std::string project = c.project;
        // Each project holds exactly one ROOM placeholder, standing where rm_main's instances go,
        // so only the room with the probe is filled in.
        project.replace(project.find("ROOM"), 4, room);
        qmtest::RunResult run = qmtest::PackAndRun(R"({"name": "win", )" + probe + ", " + project + "}");
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(std::string("Selected Resolution: ") + c.size + "\n"), std::string::npos)
            << c.name << "\n" << run.output;
        // The probe prints the window's size in its first step and ends the game, so that size
        // must equal the logged resolution.
        EXPECT_EQ(qmtest::GameLines(run.output), std::vector<std::string>{c.size}) << c.name << "\n" << run.output;
    }
}

TEST(StartupEndToEnd, TheCommandLineArrayKeepsItsMarkerInTheExecutable) {
    std::vector<uint8_t> program = qmtest::ReadBytes(qmtest::RuntimePath());
    std::string bytes(program.begin(), program.end());
    const std::string marker = "kibogames_command_line_array_starts_here_No_Really!!__It DOES!!";
    // The marker is searched in the executable's own bytes, where the array is stored as
    // initialized data.
    size_t first = bytes.find(marker);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(bytes.find(marker, first + 1), std::string::npos) << "exactly one copy, the array itself";
    // The array is 8192 bytes: the marker is followed by zero bytes.
    ASSERT_GE(bytes.size(), first + 8192);
    for (size_t i = first + marker.size(); i < first + 8192; ++i) ASSERT_EQ(bytes[i], '\0');
}

}  // namespace
