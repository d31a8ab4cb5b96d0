#include "platform/termination.h"

#include <SDL2/SDL.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <thread>

#include "platform/message_pump.h"

namespace {

// How long the main loop has to reach its own shutdown.
constexpr long kGraceMilliseconds = 800;
constexpr int kSignalExitBase = 128;

volatile sig_atomic_t g_signal = 0;
sem_t g_wake;
void (*g_beforeForcedEnd)() = nullptr;

void OnSignal(int signal) {
    if (g_signal != 0) _exit(kSignalExitBase + signal);
    g_signal = signal;
    sem_post(&g_wake);  // async-signal-safe: the watchdog does the rest
}

void SleepMilliseconds(long milliseconds) {
    timespec left = {milliseconds / 1000, (milliseconds % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void Watchdog() {
    while (sem_wait(&g_wake) != 0) {
    }
    // The quit message reaches the loop the next time it pumps; SDL's queue
    // may be taken from any thread.
    Platform_PostQuit();
    SleepMilliseconds(kGraceMilliseconds);
    if (g_beforeForcedEnd != nullptr) g_beforeForcedEnd();
    _exit(kSignalExitBase + g_signal);
}

}  // namespace

void Termination_Install(void (*beforeForcedEnd)()) {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    g_beforeForcedEnd = beforeForcedEnd;
    sem_init(&g_wake, 0, 0);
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
}

int Termination_Signal() { return g_signal; }
