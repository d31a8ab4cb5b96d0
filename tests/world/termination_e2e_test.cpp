// How a run ends when it is told to from outside: SIGTERM or SIGHUP (a
// closed terminal) while it plays or in the middle of file writes, and a
// console pipe that nobody reads any more.  The files the run writes must be
// whole (old or new) and its shutdown saves must land.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "support/test_support.h"

namespace {

// The files in a folder and below it, relative to it.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The id of a process that has ended (and been waited for).
std::string EndedProcess() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return std::to_string(child);
}

// Games run with their save folders under a folder of the test's own.
class Termination : public ::testing::Test {
protected:
    Termination() { m_environment.Set("XDG_DATA_HOME", m_data.Path().c_str()); }
    // Packs the project; the runtime's arguments to run it.
    std::vector<std::string> Packed(const char* json) {
        std::string game;
        EXPECT_EQ(qmtest::Pack(m_dir, json, &game).exitCode, 0);
        return {qmtest::RuntimePath(), "-game", game};
    }

    qmtest::TempDir m_data;
    qmtest::EnvironmentGuard m_environment;
    qmtest::TempDir m_dir;
};

// The step saves a 4 MB ini file for ever (the flush command writes it at
// once) and never gives control back, so SIGTERM is answered by the
// watchdog's forced end, mostly in the middle of a write.
constexpr char kIniForEver[] = R"({"name": "inikill", "objects": [{"name": "obj_w", "events": [
  {"type": "step", "code": "var v; v = string_repeat('x', 4000000); ini_open('big.ini'); ini_write_string('s', 'k', v); ini_close(); ini_open('big.ini'); show_debug_message('> writing'); while (true) { ini_write_string('s', 'k', v); ini_write_string('SYSTEM_COMMAND', 'INI_FILE_FLUSH', 'NOW'); }"}]}],
  "rooms": [{"name": "r0", "instances": [{"object": "obj_w"}]}]})";

// Every signal that asks the run to end: a service manager's, a closed terminal's.
class TerminationBySignal : public Termination, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, TerminationBySignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

TEST_P(TerminationBySignal, DuringIniRewritesLeavesTheFileWhole) {
    // What a run killed earlier left in the save folder goes at the start.
    const std::string leftover = "inikill/old.ini.quillmark-" + EndedProcess() + "-q1w2e3";
    std::filesystem::create_directories(m_data.File("inikill"));
    qmtest::WriteFile(m_data.File(leftover), "half");
    qmtest::RunResult run = qmtest::Run(Packed(kIniForEver), "> writing", GetParam());
    EXPECT_EQ(run.exitCode, 128 + GetParam()) << run.output.substr(0, 2000);
    const std::string expected = "[s]\r\nk=" + std::string(4000000, 'x') + "\r\n";
    const std::vector<uint8_t> bytes = qmtest::ReadBytes(m_data.File("inikill/big.ini"));
    EXPECT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == expected);
    EXPECT_EQ(FilesBelow(m_data.Path()), std::vector<std::string>{"inikill/big.ini"});
}

// The game keeps a text file open for writing (its replacement in progress)
// while it plays, and ends by itself a second later; its game end event
// saves an ini file.
constexpr char kPlaying[] = R"({"name": "playing", "objects": [{"name": "obj_p", "events": [
  {"type": "create", "code": "f = file_text_open_write('open.txt'); file_text_write_string(f, 'kept'); alarm[0] = room_speed; show_debug_message('> playing');"},
  {"type": "alarm", "number": 0, "code": "game_end();"},
  {"type": "other", "number": 3, "code": "ini_open('end.ini'); ini_write_string('s', 'k', 'ended'); ini_close();"}]}],
  "rooms": [{"name": "r0", "instances": [{"object": "obj_p"}]}]})";

TEST_P(TerminationBySignal, WhilePlayingEndsInOrder) {
    qmtest::RunResult run = qmtest::Run(Packed(kPlaying), "> playing", GetParam());
    EXPECT_EQ(run.exitCode, 128 + GetParam()) << run.output.substr(0, 2000);
    const std::vector<uint8_t> ini = qmtest::ReadBytes(m_data.File("playing/end.ini"));
    EXPECT_EQ(std::string(ini.begin(), ini.end()), "[s]\r\nk=ended\r\n") << "the game end event did not run";
    const std::vector<uint8_t> text = qmtest::ReadBytes(m_data.File("playing/open.txt"));
    EXPECT_EQ(std::string(text.begin(), text.end()), "kept");
    for (const std::string& name : FilesBelow(m_data.Path()))
        EXPECT_EQ(name.find(".quillmark-"), std::string::npos) << "a temporary file is left: " << name;
}

// The step saves a 1 MB text file every time; the game end event takes
// longer than the grace a loop that does not answer is given (800 ms), then
// saves an ini file of its own.
constexpr char kSlowEnd[] = R"({"name": "slowend", "objects": [{"name": "obj_s", "events": [
  {"type": "create", "code": "model = string_repeat('x', 1000000);"},
  {"type": "step", "code": "var f; f = file_text_open_write('model.txt'); file_text_write_string(f, model); file_text_close(f); show_debug_message('> saving');"},
  {"type": "other", "number": 3, "code": "show_debug_message('> ending'); var t; t = current_time; while (current_time - t < 1000) {} ini_open('end.ini'); ini_write_string('s', 'k', 'ended'); ini_close();"}]}],
  "rooms": [{"name": "r0", "instances": [{"object": "obj_s"}]}]})";

// Each signal, sent once or twice: timeout(1) sends it to the run and again
// to its process group, and a closed terminal's SIGHUP comes from the shell
// and from the kernel.  The second comes once the game end event has begun.
class TerminationDuringASlowEnd : public Termination,
                                  public ::testing::WithParamInterface<std::tuple<int, int>> {};

INSTANTIATE_TEST_SUITE_P(Signals, TerminationDuringASlowEnd,
                         ::testing::Combine(::testing::Values(SIGTERM, SIGHUP), ::testing::Values(1, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(sigabbrev_np(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) == 1 ? "_once" : "_twice");
                         });

TEST_P(TerminationDuringASlowEnd, TheGameEndEventFinishes) {
    const auto [signal, times] = GetParam();
    qmtest::RunResult run = qmtest::Run(Packed(kSlowEnd), "> saving", signal, times == 2 ? "> ending" : "");
    EXPECT_EQ(run.exitCode, 128 + signal) << run.output.substr(0, 2000);
    const std::vector<uint8_t> ini = qmtest::ReadBytes(m_data.File("slowend/end.ini"));
    EXPECT_EQ(std::string(ini.begin(), ini.end()), "[s]\r\nk=ended\r\n") << "the game end event did not finish";
    const std::vector<uint8_t> model = qmtest::ReadBytes(m_data.File("slowend/model.txt"));
    EXPECT_TRUE(std::string(model.begin(), model.end()) == std::string(1000000, 'x'));
    EXPECT_FALSE(qmtest::ReadBytes(m_data.File("slowend/hiscore.dat")).empty()) << "the shutdown did not finish";
    for (const std::string& name : FilesBelow(m_data.Path()))
        EXPECT_EQ(name.find(".quillmark-"), std::string::npos) << "a temporary file is left: " << name;
}

// A run started with SIGHUP ignored (nohup) outlives its terminal and ends
// when the game does.
TEST_F(Termination, SighupIgnoredAtTheStartStaysIgnored) {
    struct sigaction ignore = {};
    struct sigaction before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, &before);  // the runtime inherits it
    qmtest::RunResult run = qmtest::Run(Packed(kPlaying), "> playing", SIGHUP);
    sigaction(SIGHUP, &before, nullptr);
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 2000);
    const std::vector<uint8_t> ini = qmtest::ReadBytes(m_data.File("playing/end.ini"));
    EXPECT_EQ(std::string(ini.begin(), ini.end()), "[s]\r\nk=ended\r\n");
}

// Runs the runtime with its standard output and error on a pipe whose
// reading end is already closed, as under a launcher that stopped reading;
// the exit code, or 128 + the signal that ended it.
int RunWithClosedConsole(const std::vector<std::string>& argv) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], STDOUT_FILENO);
        dup2(ends[1], STDERR_FILENO);
        close(ends[0]);
        close(ends[1]);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        alarm(qmtest::kRunTimeLimitSeconds);
        execv(args[0], args.data());
        _exit(127);
    }
    close(ends[0]);
    close(ends[1]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// The game writes much to the console, then saves an ini file and a high
// score on its way out.
constexpr char kChatty[] = R"({"name": "chatty", "objects": [{"name": "obj_c", "events": [
  {"type": "create", "code": "repeat (2000) { show_debug_message('> line of text that nobody reads'); } ini_open('end.ini'); ini_write_string('s', 'k', 'saved'); ini_close(); highscore_clear(); highscore_add('me', 42); game_end();"}]}],
  "rooms": [{"name": "r0", "instances": [{"object": "obj_c"}]}]})";

TEST_F(Termination, AClosedConsolePipeDoesNotEndTheRunBeforeItsSaves) {
    EXPECT_EQ(RunWithClosedConsole(Packed(kChatty)), 0);
    const std::vector<uint8_t> ini = qmtest::ReadBytes(m_data.File("chatty/end.ini"));
    EXPECT_EQ(std::string(ini.begin(), ini.end()), "[s]\r\nk=saved\r\n");
    EXPECT_FALSE(qmtest::ReadBytes(m_data.File("chatty/hiscore.dat")).empty());
}

// A text file the game never closed is in place when the run ends, as the
// C runtime's own flush at exit would have left it.
TEST_F(Termination, AFileLeftOpenIsInPlaceAfterAnOrderlyEnd) {
    qmtest::RunResult run = qmtest::Run(Packed(R"({"name": "leftopen", "objects": [{"name": "obj_o", "events": [
      {"type": "create", "code": "f = file_text_open_write('open.txt'); file_text_write_string(f, 'kept'); game_end();"}]}],
      "rooms": [{"name": "r0", "instances": [{"object": "obj_o"}]}]})"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::vector<uint8_t> text = qmtest::ReadBytes(m_data.File("leftopen/open.txt"));
    EXPECT_EQ(std::string(text.begin(), text.end()), "kept");
    for (const std::string& name : FilesBelow(m_data.Path()))
        EXPECT_EQ(name.find(".quillmark-"), std::string::npos) << "a temporary file is left: " << name;
}

}  // namespace
