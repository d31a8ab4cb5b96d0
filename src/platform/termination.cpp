#include "platform/termination.h"

#include <SDL2/SDL.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <ctime>
#include <thread>

#include "platform/message_pump.h"
#include "platform/replace_file.h"

namespace {

// How long the main loop has to begin its own shutdown.
constexpr long kGraceMilliseconds = 800;
// How long the shutdown then has to finish: the game end event and the saves
// after it (a large ini file or saved game takes a few seconds on a slow
// disk, as the writes a forced end settles do).  A shutdown stuck longer is
// ended as a loop that does not answer is.
constexpr long kShutdownMilliseconds = 10000;
// How long a forced end then waits for files being written to reach the
// disk whole (a large saved game takes a few seconds on a slow disk).
constexpr int64_t kFinishWritesMilliseconds = 10000;
constexpr int kSignalExitBase = 128;

// The first signal wins; the handler may run on two threads at once.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler sets it");
sem_t g_wake;
// Posted once the main loop has begun its shutdown.
sem_t g_shutdownBegun;
void (*g_beforeForcedEnd)() = nullptr;
std::atomic<bool> g_installed{false};

// A repeated signal changes nothing: timeout(1) sends its signal to the run
// and then to its process group, and a closed terminal's SIGHUP comes from the
// shell and from the kernel.  The watchdog already ends a run that does not
// answer, so a second signal must not cut the shutdown short.
void OnSignal(int signal) {
    int none = 0;
    if (!g_signal.compare_exchange_strong(none, signal)) return;
    sem_post(&g_wake);  // async-signal-safe: the watchdog does the rest
}

void SleepMilliseconds(long milliseconds) {
    timespec left = {milliseconds / 1000, (milliseconds % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Writing to a pipe or socket whose reader has gone raises SIGPIPE, which
// would end the run before its shutdown saves anything.  With this handler
// (not SIG_IGN, which programs started by the game would inherit) such a
// write fails with EPIPE instead, and the console drops what it could not
// write.
void OnBrokenPipe(int) {}

// True once the shutdown has begun, waiting for it up to `milliseconds`.
bool WaitForShutdown(long milliseconds) {
    timespec deadline = {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += (milliseconds % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    while (sem_clockwait(&g_shutdownBegun, CLOCK_MONOTONIC, &deadline) != 0)
        if (errno != EINTR) return false;
    return true;
}

void Watchdog() {
    while (sem_wait(&g_wake) != 0) {
    }
    // The quit message reaches the loop the next time it pumps; SDL's queue
    // may be taken from any thread.
    Platform_PostQuit();
    // The grace is for the loop to answer; a shutdown under way gets its own
    // time, or its saves would be refused half done.
    if (WaitForShutdown(kGraceMilliseconds)) SleepMilliseconds(kShutdownMilliseconds);
    Termination_ForcedEnd(kSignalExitBase + g_signal.load());
}

}  // namespace

void Termination_Install(void (*beforeForcedEnd)()) {
    if (g_installed.exchange(true)) return;
    g_beforeForcedEnd = beforeForcedEnd;
    sem_init(&g_wake, 0, 0);
    sem_init(&g_shutdownBegun, 0, 0);
    // SDL would otherwise turn the signals into its own quit event, which
    // only a loop that pumps ever sees.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::thread(Watchdog).detach();
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A run started to outlive its terminal (nohup) keeps SIGHUP ignored.
    struct sigaction hangup = {};
    if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
    struct sigaction pipe = {};
    pipe.sa_handler = OnBrokenPipe;
    sigemptyset(&pipe.sa_mask);
    pipe.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &pipe, nullptr);
}

void Termination_ForcedEnd(int exitCode) {
    // A file being written is given the time to reach the disk whole; one
    // not finished by then is removed, so the old file stays as it was.
    Platform_ReplaceFileSettle(kFinishWritesMilliseconds);
    if (g_beforeForcedEnd != nullptr) g_beforeForcedEnd();
    _exit(exitCode);
}

void Termination_ShutdownBegins() {
    if (g_installed) sem_post(&g_shutdownBegun);
}

int Termination_Signal() { return g_signal.load(); }
