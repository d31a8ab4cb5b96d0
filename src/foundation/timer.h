#pragma once
// The microsecond timer on which the frame pacing of the main loop rests,
// with its sleep.
#include <cstdint>

// The longest wait that one sleep performs; a longer request (a room speed
// gone wrong, a bad sleep() argument) is cut to this so that the window keeps
// answering.
constexpr int64_t kTimingMaxSleepMicroseconds = 3000000;

// Records the start (when the main loop is entered and when a game starts).
void Timing_Init();
// Microseconds since the start.
int64_t Timing_Time();
// The wait that Timing_Sleep performs for a request: 0 for a negative or zero
// request, else the request cut to kTimingMaxSleepMicroseconds.
int64_t Timing_ClampWait(int64_t microseconds);
// Waits the clamped time: sleeps the thread for all but the last millisecond
// or so, then pumps the window messages until the time is up.
void Timing_Sleep(int64_t microseconds);
// The frame loop's name for the same wait (the rest of a frame).
void Timing_WaitFor(int64_t microseconds);
