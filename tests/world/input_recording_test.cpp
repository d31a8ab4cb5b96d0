#include <gtest/gtest.h>

#include "support/test_support.h"
#include "world/input_recording.h"
#include "world/input_state.h"

namespace {

TEST(InputRecording, StepsAreRecordedAsFixedRecordsAndPlayedBackExactly) {
    qmtest::TempDir dir;
    std::string file = dir.File("input.rec");
    IO_Init();
    IO_StartStep();  // the run's first fold, which seeds the live state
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

    IO_Clear();
    IO_OpenRecordFile(file.c_str(), true, true);
    ASSERT_TRUE(IO_IsPlayingBack());
    IO_KeyDown('Z');  // live input is ignored while playing back
    IO_StartStep();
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
    IO_OpenRecordFile("/nonexistent-folder/x.rec", true, false);
    EXPECT_FALSE(IO_IsRecording());
    IO_OpenRecordFile("/nonexistent-folder/x.rec", false, true);
    EXPECT_FALSE(IO_IsPlayingBack());
    IO_OpenRecordFile(nullptr, true, true);
    EXPECT_FALSE(IO_IsPlayingBack());
}

}  // namespace
