#pragma once
// The debug console: progress and trace lines ("Create Window\n",
// "PrepareGame()\n") go to standard output and, while the debug window is
// active, into its message list.
#include <cstdarg>
#include <cstddef>

struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual bool Query() = 0;
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

class TConsole : public tagIConsole {
public:
    bool Query() override { return true; }
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void OutputV(const char* format, va_list args);
    // Writes a text as it stands (no format), for callers that build long
    // runs of lines: standard output gets it whole, the debug window one
    // message a line, as if each line had been output by itself.
    void Write(const char* text, size_t length);

    // Where the debug window takes the console's lines; null while it is not active.
    using Sink = void (*)(const char* text);
    static void SetDebugSink(Sink sink);

    // While held, standard output is not flushed after every line (the C
    // runtime buffers it) and releasing the hold flushes it: for bursts of
    // many lines, such as a saved game's variables as they are loaded.
    static void HoldFlush(bool hold);
};

// The one console of the whole system.
extern TConsole dbg_csol;
