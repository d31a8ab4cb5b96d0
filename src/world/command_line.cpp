/*
 * Reads run options from a command-line text into g_RunSettings, keeping copied strings for the
 * game file and the record/playback file and a growing array of breakpoints. ParseCommandLine
 * resets most flags, then loops: CommandLine_NextToken copies one token into the shared
 * g_CommandLineToken buffer, and ApplyOption acts on it, pulling one more token when the option
 * takes a value. CommandLine_Store and CommandLine_Join produce the text that gets parsed, the
 * first into the marker array and the second from argv with quoting. RunSettings_Free releases
 * every copied string and the breakpoints.
 */
#include "world/command_line.h"

#include <cstdlib>
#include <cstring>

#include "foundation/file_system.h"
#include "foundation/memory_manager.h"

// Used and writable on purpose: a build tool looks for the marker in the
// executable's data and writes a command line over it.
__attribute__((used)) char g_CommandLineArray[kCommandLineArraySize] = QM_COMMAND_LINE_MARKER;
// Every CommandLine_NextToken call overwrites this buffer, so a value must be copied before the
// next token is read, as each option with a value does.
char g_CommandLineToken[kCommandLineTokenSize];
RunSettings g_RunSettings = {false, 0, false, false, true, false, false, false, false, nullptr, false, nullptr};

// The marker, terminator included, must fit strictly inside the array.
static_assert(sizeof QM_COMMAND_LINE_MARKER < kCommandLineArraySize);

namespace {

// name is owned: File_CopyText allocates it and FreeBreakPoints frees it.
struct BreakPoint {
    char* name;
    int32_t line;
};
BreakPoint* g_breakPoints = nullptr;
int g_breakPointCount = 0;

// The space and every control byte separate tokens; the unsigned cast keeps bytes above 127 from
// counting as separators where char is signed.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) < 33; }

// Frees the previous string first, so repeating an option replaces its value without leaking.
void ReplaceString(char** slot, const char* text) {
    if (*slot != nullptr) MEM_FREE(*slot);
    *slot = File_CopyText(text);
}

// Leaves the pointer null and the count zero, so the next AddBreakPoint starts with a fresh
// allocation.
void FreeBreakPoints() {
    for (int i = 0; i < g_breakPointCount; ++i) MEM_FREE(g_breakPoints[i].name);
    if (g_breakPoints != nullptr) MEM_FREE(g_breakPoints);
    g_breakPoints = nullptr;
    g_breakPointCount = 0;
}

// "name@line": the name is cut at the first "@" and the rest read as a
// decimal line; a value without "@" is all name, line 0.
void AddBreakPoint(char* value) {
    int32_t line = 0;
    char* at = strchr(value, '@');
    if (at != nullptr) {
        *at = '\0';
        line = static_cast<int32_t>(strtol(at + 1, nullptr, 10));
    }
    // The array grows by exactly one entry per breakpoint: MEM_ALLOC for the first, MEM_REALLOC
    // after that.
    size_t bytes = sizeof(BreakPoint) * static_cast<size_t>(g_breakPointCount + 1);
    g_breakPoints = static_cast<BreakPoint*>(g_breakPoints == nullptr ? MEM_ALLOC(bytes)
                                                                       : MEM_REALLOC(g_breakPoints, bytes));
    g_breakPoints[g_breakPointCount++] = {File_CopyText(value), line};
}

// Only these flags return to defaults; trace, restrictedPlatform, the file names and the
// breakpoints keep what earlier parses set.
void ResetSettings() {
    g_RunSettings.debugMode = false;
    g_RunSettings.noExternalCalls = false;
    g_RunSettings.recordInput = false;
    g_RunSettings.playbackInput = false;
    g_RunSettings.useVM = true;
    g_RunSettings.noAudio = false;
    g_RunSettings.inAWindow = false;
    g_RunSettings.debugLevel = 0;
}

// "-record FILE" and "-playback FILE" share one file name: the last one given.
size_t TakeInputFile(bool* flag, size_t position, const char* text) {
    *flag = true;
    // The flag is set even when no file follows; the empty token then becomes the stored name.
    position = CommandLine_NextToken(position, text);
    ReplaceString(&g_RunSettings.recordFileName, g_CommandLineToken);
    return position;
}

// Acts on one option token; options with a value read the next token (the
// empty string when the option stood last).  Answers the new position.
size_t ApplyOption(size_t position, const char* text) {
    // A token that matches no option is ignored, so a stray value is skipped.
    const char* token = g_CommandLineToken;
    if (strcmp(token, "-debug") == 0) {
        g_RunSettings.debugMode = true;
        g_RunSettings.debugLevel = kDebugOptionLevel;
        // With it the physics calls the engine refuses are reported (the
        // hook is installed once the options file has been read too).
    } else if (strcmp(token, "-trace") == 0) {
        g_RunSettings.trace = true;
    } else if (strcmp(token, "-ext") == 0) {
        g_RunSettings.noExternalCalls = true;
    } else if (strcmp(token, "-oldexec") == 0) {
        g_RunSettings.useVM = false;
    } else if (strcmp(token, "-noaudio") == 0) {
        g_RunSettings.noAudio = true;
    } else if (strcmp(token, "-inawindow") == 0) {
        g_RunSettings.inAWindow = true;
    } else if (strcmp(token, "-game") == 0) {
        // The first -game wins, because RunSettings_SetGameFile ignores later paths.
        position = CommandLine_NextToken(position, text);
        RunSettings_SetGameFile(g_CommandLineToken);
    } else if (strcmp(token, "-record") == 0) {
        position = TakeInputFile(&g_RunSettings.recordInput, position, text);
    } else if (strcmp(token, "-steam") == 0) {
        g_RunSettings.restrictedPlatform = true;
    } else if (strcmp(token, "-playback") == 0) {
        position = TakeInputFile(&g_RunSettings.playbackInput, position, text);
    } else if (strcmp(token, "-bp") == 0) {
        position = CommandLine_NextToken(position, text);
        AddBreakPoint(g_CommandLineToken);
    }
    return position;
}

}  // namespace

void CommandLine_Store(const char* commandLine) {
    // A null text stores the empty string; otherwise at most kCommandLineMaxLength characters are
    // copied and then terminated.
    size_t length = commandLine != nullptr ? strnlen(commandLine, kCommandLineMaxLength) : 0;
    if (length > 0) memcpy(g_CommandLineArray, commandLine, length);
    g_CommandLineArray[length] = '\0';
}

void CommandLine_Join(int argc, char** argv, char* out, size_t size) {
    size_t used = 0;
    auto put = [&](char c) {
        // Writing stops one byte short of size, keeping room for the terminator.
        if (used + 1 < size) out[used++] = c;
    };
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        // An empty argument, or one holding a separator, is wrapped in quotes so that
        // CommandLine_NextToken reads it back as one token; quotes inside an argument are copied
        // as they are.
        bool quote = *arg == '\0';
        for (const char* p = arg; *p != '\0' && !quote; ++p) quote = IsSeparator(*p);
        if (i > 0) put(' ');
        if (quote) put('"');
        for (const char* p = arg; *p != '\0'; ++p) put(*p);
        if (quote) put('"');
    }
    // With size 0 nothing is written at all.
    if (size > 0) out[used] = '\0';
}

size_t CommandLine_NextToken(size_t position, const char* text) {
    size_t length = 0;
    while (text[position] != '\0' && IsSeparator(text[position])) ++position;
    bool quoted = false;
    for (; text[position] != '\0'; ++position) {
        char c = text[position];
        if (c == '"') {
            // Each quote toggles quoting and is dropped, so -game "my file" yields the token my
            // file.
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsSeparator(c)) break;
        // Characters beyond kCommandLineTokenSize - 1 are consumed but not stored.
        if (length + 1 < kCommandLineTokenSize) g_CommandLineToken[length++] = c;
    }
    g_CommandLineToken[length] = '\0';
    // Answers the position of the separator or terminator that ended the token.
    return position;
}

void ParseCommandLine(const char* text) {
    ResetSettings();
    if (text == nullptr) return;
    size_t position = 0;
    // Trailing separators yield an empty token that matches no option, and the loop then stops at
    // the terminator.
    while (text[position] != '\0') {
        position = CommandLine_NextToken(position, text);
        position = ApplyOption(position, text);
    }
}

void RunSettings_SetGameFile(const char* path) {
    // Only the first call takes effect; an earlier path is kept.
    if (g_RunSettings.gameFilePath == nullptr) g_RunSettings.gameFilePath = File_CopyText(path);
}

void RunSettings_Free() {
    if (g_RunSettings.gameFilePath != nullptr) MEM_FREE(g_RunSettings.gameFilePath);
    if (g_RunSettings.recordFileName != nullptr) MEM_FREE(g_RunSettings.recordFileName);
    g_RunSettings.gameFilePath = nullptr;
    g_RunSettings.recordFileName = nullptr;
    FreeBreakPoints();
}

int CommandLine_BreakPointCount() { return g_breakPointCount; }

bool CommandLine_BreakPoint(int index, const char** name, int32_t* line) {
    // Out of range, it answers false and leaves name and line untouched; the name stays owned here
    // until RunSettings_Free.
    if (index < 0 || index >= g_breakPointCount) return false;
    *name = g_breakPoints[index].name;
    *line = g_breakPoints[index].line;
    return true;
}
