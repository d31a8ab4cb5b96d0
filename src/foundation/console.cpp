#include "foundation/console.h"

#include <cstdio>
#include <cstring>

TConsole dbg_csol;

namespace {
TConsole::Sink g_debugSink = nullptr;
bool g_holdFlush = false;
// The longest line that the debug window's message list receives.
constexpr size_t kConsoleBufferSize = 4096;
}

void TConsole::SetDebugSink(Sink sink) { g_debugSink = sink; }

void TConsole::HoldFlush(bool hold) {
    g_holdFlush = hold;
    if (!hold) fflush(stdout);
}

void TConsole::OutputV(const char* format, va_list args) {
    if (format == nullptr) return;
    // Standard output gets the whole text; only the debug window's copy is
    // held to the fixed buffer (its list keeps lines of bounded length).
    va_list forBuffer;
    va_copy(forBuffer, args);
    vfprintf(stdout, format, args);
    if (g_debugSink != nullptr) {
        char buffer[kConsoleBufferSize];
        vsnprintf(buffer, sizeof buffer, format, forBuffer);
        g_debugSink(buffer);
    }
    va_end(forBuffer);
    if (!g_holdFlush) fflush(stdout);
}

void TConsole::Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

void TConsole::Write(const char* text, size_t length) {
    if (text == nullptr) return;
    fwrite(text, 1, length, stdout);
    if (g_debugSink != nullptr) {
        char buffer[kConsoleBufferSize];
        size_t at = 0;
        while (at < length) {
            const void* found = memchr(text + at, '\n', length - at);
            size_t end = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - text) + 1 : length;
            size_t kept = end - at < sizeof buffer - 1 ? end - at : sizeof buffer - 1;
            memcpy(buffer, text + at, kept);
            buffer[kept] = '\0';
            g_debugSink(buffer);
            at = end;
        }
    }
    if (!g_holdFlush) fflush(stdout);
}
