/*
 * Checks that waits are clamped to between zero and the three-second maximum, and that
 * Timing_Time, after Timing_Init, advances by at least what each sleep or wait asked for.
 */
#include <gtest/gtest.h>

#include "foundation/timer.h"

TEST(Timer, WaitsAreClampedToThreeSeconds) {
    struct Case {
        int64_t asked;
        int64_t waited;
    };
    const Case cases[] = {
        {-5, 0}, {0, 0}, {1, 1}, {500, 500}, {2999999, 2999999}, {3000000, 3000000}, {5000000, 3000000},
        {INT64_MAX, kTimingMaxSleepMicroseconds},
    };
    // Values above 3000000, up to INT64_MAX, come back as the named maximum.
    for (const Case& c : cases) EXPECT_EQ(Timing_ClampWait(c.asked), c.waited) << c.asked;
}

TEST(Timer, TimeRunsFromInitAndSleepWaitsAtLeastTheTimeAsked) {
    Timing_Init();
    int64_t start = Timing_Time();
    EXPECT_GE(start, 0);
    Timing_Sleep(-1);
    Timing_Sleep(0);
    Timing_Sleep(500);  // pumping only
    EXPECT_GE(Timing_Time() - start, 500);
    int64_t before = Timing_Time();
    Timing_WaitFor(2500);  // sleeps first, then pumps
    EXPECT_GE(Timing_Time() - before, 2500);
}
