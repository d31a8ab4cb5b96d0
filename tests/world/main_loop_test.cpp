#include <gtest/gtest.h>

#include "support/test_support.h"
#include "world/command_line.h"
#include "world/game_flow.h"
#include "world/input_state.h"
#include "world/main_loop.h"
#include "world/startup.h"

namespace {

TEST(FrameBudget, SleepsTheRestOfTheFrameCappedAtOneSecond) {
    struct Case {
        int64_t now, frameMark;
        int speed;
        int64_t sleep;
    };
    const Case cases[] = {
        {1000, 1000, 30, 33333},     // a whole frame ahead
        {11000, 1000, 30, 23333},    // 10 ms of it gone
        {100000, 1000, 30, 0},       // late: no sleep
        {0, 0, 0, 1000000},          // speed 0 counts as 1: one second
        {0, 0, -5, 1000000},
        {0, 0, 1000000, 1},
        {0, 0, 3000000, 0},          // below a microsecond
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run_FrameBudget(c.now, c.frameMark, c.speed), c.sleep)
            << "now " << c.now << " mark " << c.frameMark << " speed " << c.speed;
    }
}

// A whole run in this process: a game made by quillpack with three rooms of
// different speeds (so RunFrame's answer tells the room), started as the
// program starts it.  Each test sets a room-change code as a built-in
// would, and the next frame acts on it after its step.
constexpr char kThreeRooms[] = R"({"name": "loop", "rooms": [
    {"name": "first", "speed": 1000}, {"name": "second", "speed": 500}, {"name": "third", "speed": 250}]})";

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        qmtest::WriteBytes(m_dir.File("loop.win"), qmtest::PackBytes(kThreeRooms));
        ParseCommandLine(nullptr);
        RunSettings_SetGameFile(m_dir.File("loop.win").c_str());
        g_RunEndedByFatalError = false;
        ASSERT_TRUE(InitModules());
        StartUp();
        ASSERT_TRUE(StartUp_Succeeded());
        ASSERT_TRUE(g_RunFlag);
    }
    void TearDown() override {
        EndGame();
        IO_End();
        g_RunFlag = false;
        Shutdown();
    }
    int Frame(int32_t code) {
        g_RoomChangeCode = code;
        return RunFrame();
    }
    qmtest::TempDir m_dir;
};

TEST_F(MainLoopTest, FramesRunAtTheRoomSpeedAndARoomIndexChangesTheRoom) {
    EXPECT_EQ(Frame(kRoomChangeNone), 1000);
    int32_t steps = g_StepCounter;
    EXPECT_EQ(Frame(1), 500);
    EXPECT_EQ(g_StepCounter, steps) << "a step with a change pending stops before the counter rises";
    EXPECT_EQ(g_RoomChangeCode, kRoomChangeNone) << "entering a room clears the code";
    EXPECT_EQ(Frame(2), 250);
    // A speed of 0 (set as a script would) is stored back as 1; the next
    // frame would sleep a second.
    Room_SetSpeed(g_RunRoom, 0);
    EXPECT_EQ(Frame(kRoomChangeEndGame), kRunNoRoomSpeed);
    EXPECT_EQ(Room_GetSpeed(g_RunRoom), 1);
    EXPECT_FALSE(g_RunFlag);
}

TEST_F(MainLoopTest, EndGameAndFatalEndStopTheRun) {
    EXPECT_EQ(Frame(kRoomChangeEndGame), kRunNoRoomSpeed);
    EXPECT_FALSE(g_RunFlag);
    EXPECT_FALSE(g_RunEndedByFatalError);
    g_RunFlag = true;
    EXPECT_EQ(Frame(kRoomChangeFatalError), kRunNoRoomSpeed);
    EXPECT_FALSE(g_RunFlag);
    EXPECT_TRUE(g_RunEndedByFatalError);
}

TEST_F(MainLoopTest, RestartStartsTheGameAgainInTheFirstRoom) {
    EXPECT_EQ(Frame(1), 500);
    EXPECT_EQ(Frame(kRoomChangeRestart), 1000);
    EXPECT_TRUE(g_RunFlag);
}

TEST_F(MainLoopTest, LoadGameClearsTheCodeAndTheGameGoesOn) {
    Run_RequestLoadGame("save1.dat");
    EXPECT_EQ(g_RoomChangeCode, kRoomChangeLoadGame);
    EXPECT_EQ(RunFrame(), 1000);
    EXPECT_EQ(g_RoomChangeCode, kRoomChangeNone);
    EXPECT_TRUE(g_RunFlag);
}

TEST_F(MainLoopTest, WhilePausedNoStepRunsAndNoCodeIsActedOn) {
    int32_t steps = g_StepCounter;
    g_Paused = true;
    Frame(kRoomChangeEndGame);
    EXPECT_EQ(g_StepCounter, steps);
    EXPECT_TRUE(g_RunFlag);
    g_Paused = false;
    g_RoomChangeCode = kRoomChangeNone;
}

TEST(MainLoopStart, AGameWithoutARoomEndsTheRunInsteadOfRunningWithoutOne) {
    qmtest::TempDir dir;
    qmtest::WriteBytes(dir.File("empty.win"), qmtest::PackBytes(R"({"name": "empty", "rooms": []})"));
    ParseCommandLine(nullptr);
    RunSettings_SetGameFile(dir.File("empty.win").c_str());
    ASSERT_TRUE(InitModules());
    StartUp();
    EXPECT_FALSE(StartUp_Succeeded());
    EXPECT_FALSE(g_RunFlag);
    IO_End();
    Shutdown();
}

}  // namespace
