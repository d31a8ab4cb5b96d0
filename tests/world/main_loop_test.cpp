#include <gtest/gtest.h>

#include "world/game_flow_standin.h"
#include "world/input_state.h"
#include "world/main_loop.h"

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

// The main loop on the game-flow stand-in: rooms with high speeds so that
// frames pass quickly, and a hook that sets the room-change code in a step.
class MainLoopTest : public ::testing::Test {
protected:
    static int32_t s_request;
    static void RequestOnce() {
        g_RoomChangeCode = s_request;
        s_request = kRoomChangeNone;
    }
    void SetUp() override {
        static const int kSpeeds[] = {1000, 2000, 0};
        GameFlowStandIn_Reset();
        GameFlowStandIn_SetRooms(kSpeeds, 3);
        GameFlowStandIn_SetStepHook(RequestOnce);
        Run_InitCaptionStrings();
        IO_Init();
        g_RunFlag = false;
        g_RunEndedByFatalError = false;
        s_request = kRoomChangeNone;
        ASSERT_TRUE(RunStart());
    }
    void TearDown() override {
        GameFlowStandIn_Reset();
        Run_FreeStrings();
        IO_End();
        g_RunFlag = false;
        g_RunRoom = nullptr;
    }
    int Frame(int32_t request) {
        s_request = request;
        return RunFrame();
    }
};
int32_t MainLoopTest::s_request = kRoomChangeNone;

TEST_F(MainLoopTest, TheRunStartsInTheFirstRoomAndFramesAnswerItsSpeed) {
    EXPECT_TRUE(g_RunFlag);
    EXPECT_EQ(GameFlowStandIn_Events().gameStarts, 1);
    EXPECT_EQ(GameFlowStandIn_Events().lastRoom, 0);
    EXPECT_EQ(Frame(kRoomChangeNone), 1000);
    EXPECT_EQ(g_StepCounter > 0, true);
}

TEST_F(MainLoopTest, ARoomIndexEndsTheRoomAndStartsThatOne) {
    EXPECT_EQ(Frame(1), 2000);
    EXPECT_EQ(GameFlowStandIn_Events().roomEnds, 1);
    EXPECT_EQ(GameFlowStandIn_Events().lastRoom, 1);
    EXPECT_EQ(g_RoomChangeCode, kRoomChangeNone);
    // A speed of 0 is stored back as 1.
    EXPECT_EQ(Frame(2), 1);
    EXPECT_EQ(Frame(kRoomChangeNone), 1);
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

TEST_F(MainLoopTest, RestartEndsAndStartsTheGameAgain) {
    Frame(1);
    Frame(kRoomChangeRestart);
    EXPECT_TRUE(g_RunFlag);
    EXPECT_EQ(GameFlowStandIn_Events().gameEnds, 1);
    EXPECT_EQ(GameFlowStandIn_Events().gameStarts, 2);
    EXPECT_EQ(GameFlowStandIn_Events().lastRoom, 0);
}

TEST_F(MainLoopTest, LoadGameLoadsTheRequestedFileAndClearsTheCode) {
    Run_RequestLoadGame("save1.dat");
    EXPECT_EQ(g_RoomChangeCode, kRoomChangeLoadGame);
    Frame(kRoomChangeLoadGame);
    EXPECT_EQ(GameFlowStandIn_Events().loads, 1);
    EXPECT_EQ(g_RoomChangeCode, kRoomChangeNone);
    EXPECT_TRUE(g_RunFlag);
}

TEST_F(MainLoopTest, WhilePausedNoStepRuns) {
    int32_t steps = g_StepCounter;
    g_Paused = true;
    Frame(kRoomChangeEndGame);
    EXPECT_EQ(g_StepCounter, steps);
    EXPECT_TRUE(g_RunFlag);
    g_Paused = false;
}

TEST(MainLoopStart, AGameThatCannotStartEndsTheRunInsteadOfRunningWithoutARoom) {
    GameFlowStandIn_Reset();
    GameFlowStandIn_SetRooms(nullptr, 0);
    g_RunFlag = false;
    EXPECT_FALSE(RunStart());
    EXPECT_FALSE(g_RunFlag);
    EXPECT_EQ(g_RunRoom, nullptr);
    GameFlowStandIn_Reset();
}

}  // namespace
