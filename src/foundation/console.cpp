#include "foundation/console.h"

#include <cstdio>

TConsole dbg_csol;

namespace {
TConsole::Sink g_debugSink = nullptr;
constexpr size_t kConsoleBufferSize = 4096;
}

void TConsole::SetDebugSink(Sink sink) { g_debugSink = sink; }

void TConsole::OutputV(const char* format, va_list args) {
    if (format == nullptr) return;
    char buffer[kConsoleBufferSize];
    vsnprintf(buffer, sizeof buffer, format, args);
    fputs(buffer, stdout);
    if (g_debugSink != nullptr) g_debugSink(buffer);
    fflush(stdout);
}

void TConsole::Output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}
