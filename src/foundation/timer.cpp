#include "foundation/timer.h"

#include "platform/message_pump.h"
#include "platform/posix_files.h"

namespace {

// Waits of at least this long sleep the thread first; shorter ones only pump.
constexpr int64_t kSleepThresholdMicroseconds = 2000;
// The thread wakes this much before the end, so that the pumping loop, not
// the scheduler's granularity, decides when the wait is over.
constexpr int64_t kSleepMarginMicroseconds = 1000;

int64_t g_start = 0;  // monotonic microseconds at Timing_Init

}  // namespace

void Timing_Init() { g_start = Platform_MonotonicMicroseconds(); }

int64_t Timing_Time() { return Platform_MonotonicMicroseconds() - g_start; }

int64_t Timing_ClampWait(int64_t microseconds) {
    if (microseconds <= 0) return 0;
    return microseconds < kTimingMaxSleepMicroseconds ? microseconds : kTimingMaxSleepMicroseconds;
}

void Timing_Sleep(int64_t microseconds) {
    int64_t wait = Timing_ClampWait(microseconds);
    if (wait == 0) return;
    int64_t end = Timing_Time() + wait;
    if (wait >= kSleepThresholdMicroseconds) Platform_SleepMilliseconds((wait - kSleepMarginMicroseconds) / 1000);
    // The monotonic clock never goes back, so unlike a wrapping tick count the
    // loop needs no guard against a time below the start.
    do {
        Platform_ProcessMessages();
    } while (Timing_Time() < end);
}

void Timing_WaitFor(int64_t microseconds) { Timing_Sleep(microseconds); }
