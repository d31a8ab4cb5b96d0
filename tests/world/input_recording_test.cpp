/*
 * Tests the input recorder, which stores one fixed-size record per step and, during playback,
 * takes its input from those records instead of live input. The in-process tests call IO_StartStep
 * by hand, and each call writes or reads one record. They also check that files which cannot be
 * opened, or which are damaged, leave playback off. The run tests record and replay whole games
 * through -record and -playback.
 */
#include <gtest/gtest.h>

#include "support/input_records.h"
#include "support/test_support.h"
#include "world/input_recording.h"
#include "world/input_state.h"

namespace {

TEST(InputRecording, StepsAreRecordedAsFixedRecordsAndPlayedBackExactly) {
    qmtest::TempDir dir;
    std::string file = dir.File("input.rec");
    IO_Init();
    IO_StartStep();  // the run's first fold, which seeds the live state
    // The first StartStep comes before the file is opened, so it writes nothing. The three after
    // it each write one record: A down with 'x', then mouse 2, then A up.
    IO_OpenRecordFile(file.c_str(), true, false);
    ASSERT_TRUE(IO_IsRecording());
    IO_KeyDown('A');
    IO_Char('x');
    IO_StartStep();
    IO_MouseDown(2);
    IO_StartStep();
    IO_KeyUp('A');
    IO_StartStep();
    IO_CloseRecordFile();
    EXPECT_EQ(qmtest::ReadBytes(file).size(), 3u * kInputRecordSize);

    // Clearing drops the live state left by recording, so all that follows comes from the file.
    IO_Clear();
    IO_OpenRecordFile(file.c_str(), true, true);
    ASSERT_TRUE(IO_IsPlayingBack());
    IO_KeyDown('Z');  // live input is ignored while playing back
    IO_StartStep();
    // Each StartStep reads the next record: first A pressed with "x" typed, then the mouse press
    // with A still held, then A's release.
    EXPECT_TRUE(IO_KeyPressed('A'));
    EXPECT_FALSE(IO_KeyHeld('Z'));
    EXPECT_STREQ(IO_KeyboardString(), "x");
    IO_StartStep();
    EXPECT_TRUE(IO_MousePressed(2, 0));
    EXPECT_TRUE(IO_KeyHeld('A'));
    IO_StartStep();
    EXPECT_TRUE(IO_KeyReleased('A'));
    // Past the end nothing is read: the press and release flags are clear.
    IO_StartStep();
    EXPECT_FALSE(IO_KeyReleased('A'));
    EXPECT_FALSE(IO_KeyHeld('A'));
    IO_End();
}

TEST(InputRecording, AFileThatCannotBeOpenedLeavesBothOff) {
    // A path in a folder that does not exist, or a null path, turns on neither mode.
    IO_OpenRecordFile("/nonexistent-folder/x.rec", true, false);
    EXPECT_FALSE(IO_IsRecording());
    IO_OpenRecordFile("/nonexistent-folder/x.rec", false, true);
    EXPECT_FALSE(IO_IsPlayingBack());
    IO_OpenRecordFile(nullptr, true, true);
    EXPECT_FALSE(IO_IsPlayingBack());
}

TEST(InputRecording, DamagedPlaybackFilesAreRefusedWhole) {
    qmtest::TempDir dir;
    // Two all-zero records make the file each case starts from. Each case changes one byte in the
    // second record, so a fault after a good first record still refuses the whole file.
    std::vector<uint8_t> good(2 * kInputRecordSize, 0);
    struct Case {
        const char* name;
        size_t at;     // a byte of the second record changed
        uint8_t value;
        size_t extra;  // bytes after the last whole record
        bool played;
    };
    constexpr size_t kSecond = kInputRecordSize;
    // The typed text is 2050 bytes (1025 two-byte units) after two leading bytes; the other
    // offsets count from the field that follows it.
    constexpr size_t kLastKey = 2 + 2050;
    const Case cases[] = {
        {"whole records", 0, 0, 0, true},
        {"a record cut short", 0, 0, 100, false},
        {"a key past 255", kSecond + kLastKey + 1, 1, 0, false},
        {"a negative current key", kSecond + kLastKey + 4 + 3, 0x80, 0, false},
        {"a held flag of 2", kSecond + kLastKey + 8 + 65, 2, 0, false},
        {"a mouse button 4", kSecond + kLastKey + 8 + 768 + 20, 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        // 100 extra zero bytes leave a partial third record.
        bytes.resize(bytes.size() + c.extra, 0);
        bytes[c.at] = c.value;
        std::string file = dir.File("plan.rec");
        qmtest::WriteBytes(file, bytes);
        IO_OpenRecordFile(file.c_str(), false, true);
        EXPECT_EQ(IO_IsPlayingBack(), c.played);
        IO_CloseRecordFile();
    }
    // A typed text that fills all 1025 units has no end.
    std::vector<uint8_t> bytes = good;
    // Filling all 2050 text bytes with 'a' leaves no zero unit to end the text, and the check
    // names that fault.
    for (size_t i = 0; i < 2050; ++i) bytes[kSecond + 2 + i] = 'a';
    EXPECT_EQ(IO_CheckInputRecord(bytes.data() + kSecond), "the typed text has no end");
}

// Game "a" presses and releases space from its own code; game "b" is the
// same game without the presses.  "b" played from a's recording must see
// the keys exactly as "a" saw them.
std::string KeysGame(bool presses) {
    // The trace fields are n, held, pressed, released and keyboard_lastkey. The press made in step
    // 2 shows in step 3's checks, and the release made in step 4 shows in step 5's.
    std::string press = presses ? "if (n == 2) keyboard_key_press(vk_space); if (n == 4) keyboard_key_release(vk_space);" : "";
    return R"({"name": "keys", "objects": [{"name": "obj_main", "events": [
      {"type": "create", "code": "n = 0;"},
      {"type": "step", "code": "n += 1; )" + press + R"( show_debug_message('> ' + string(n) + ' ' + string(keyboard_check(vk_space)) + string(keyboard_check_pressed(vk_space)) + string(keyboard_check_released(vk_space)) + ' ' + string(keyboard_lastkey)); if (n == 6) game_end();"}]}],
      "rooms": [{"name": "r0", "speed": 1000, "instances": [{"object": "obj_main"}]}]})";
}

TEST(InputRecordingRun, APlayedBackRecordingGivesTheRecordedRunsTrace) {
    qmtest::TempDir dir;
    const std::string file = dir.File("keys.rec");
    qmtest::RunResult recorded = qmtest::PackAndRun(KeysGame(true), {"-record", file});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    std::vector<std::string> trace = qmtest::GameLines(recorded.output);
    EXPECT_EQ(trace, (std::vector<std::string>{"1 000 0", "2 000 0", "3 110 32", "4 100 32", "5 001 32", "6 000 32"}));
    EXPECT_EQ(qmtest::ReadBytes(file).size(), 6u * kInputRecordSize) << "one record per step";

    // Game b makes no presses, so any key it sees can only come from the recording.
    qmtest::RunResult played = qmtest::PackAndRun(KeysGame(false), {"-playback", file});
    ASSERT_EQ(played.exitCode, 0) << played.output;
    EXPECT_EQ(qmtest::GameLines(played.output), trace);
    qmtest::RunResult live = qmtest::PackAndRun(KeysGame(false));
    EXPECT_NE(qmtest::GameLines(live.output), trace) << "without the recording no key is seen";
}

}  // namespace

namespace {

// The mouse position of a recording reaches the game: mouse_x and mouse_y
// (through the room's mapping) and the window position, step by step.
TEST(InputRecordingRun, APlayedBackRecordingMovesTheMouse) {
    qmtest::TempDir dir;
    const std::string file = dir.File("mouse.rec");
    // Three records, each a mouse position and a flag. The second record's true shows up as a
    // left-button release in that step.
    qmtest::WriteBytes(file, qmtest::MouseRecording({{10, 20, false}, {123, 45, true}, {300, 7, false}}));
    qmtest::RunResult played = qmtest::PackAndRun(R"({"name": "mouse", "objects": [{"name": "o", "events": [
      {"type": "create", "code": "n = 0;"},
      {"type": "step", "code": "n += 1; show_debug_message('> ' + string(mouse_x) + ',' + string(mouse_y) + ' ' + string(window_mouse_get_x()) + ',' + string(window_mouse_get_y()) + ' ' + string(mouse_check_button_released(mb_left))); if (n == 3) game_end();"}]}],
      "rooms": [{"name": "r0", "width": 320, "height": 240, "speed": 1000, "instances": [{"object": "o"}]}]})",
                                                   {"-playback", file});
    ASSERT_EQ(played.exitCode, 0) << played.output;
    // Each line gives the room position, the window position and the release check; both positions
    // equal the recorded ones.
    EXPECT_EQ(qmtest::GameLines(played.output),
              (std::vector<std::string>{"10,20 10,20 0", "123,45 123,45 1", "300,7 300,7 0"}));
}

}  // namespace
