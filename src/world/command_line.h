#pragma once
// The command line and the run-wide settings it chooses.
//
// Tokens are separated by bytes below 33 (blanks and control characters)
// outside double quotes; a double quote toggles the quoted state and is not
// part of the token.  Bytes are compared unsigned, so the bytes of UTF-8
// characters (128 and above) belong to tokens.  The first token is the
// program's own path and matches no option.
#include <cstddef>
#include <cstdint>

// The fixed command-line area: it lives in the program's writable data and
// starts out holding QM_COMMAND_LINE_MARKER, so that a build tool can find it in
// the executable file and write a command line there.  At run time it gets
// the process's command line, cut to kCommandLineMaxLength characters.
constexpr size_t kCommandLineArraySize = 8192;
constexpr size_t kCommandLineMaxLength = kCommandLineArraySize - 1;  // and the terminator
#define QM_COMMAND_LINE_MARKER "kibogames_command_line_array_starts_here_No_Really!!__It DOES!!"
extern char g_CommandLineArray[kCommandLineArraySize];

// The buffer that CommandLine_NextToken fills.  A longer token is cut to
// kCommandLineTokenSize - 1 bytes; the rest of it is skipped, never written.
constexpr size_t kCommandLineTokenSize = 4096;
extern char g_CommandLineToken[kCommandLineTokenSize];

// The debug level that "-debug" (or "Debug" in the options file) sets.
constexpr int32_t kDebugOptionLevel = 2;

// Settings of the whole run.  ParseCommandLine resets each to its default
// first, except trace and restrictedPlatform, which keep what they hold
// (false at program start).
struct RunSettings {
    bool debugMode;           // "-debug" (also the options file)
    int32_t debugLevel;       // "-debug" sets 2
    bool trace;               // "-trace": the VM prints its trace lines
    bool noExternalCalls;     // "-ext": calls of external DLL functions return at once
    bool useVM;               // true unless "-oldexec" (the tree-walking executor)
    bool noAudio;             // "-noaudio": the sound layer plays nothing
    bool inAWindow;           // "-inawindow": the full-screen option reads as off
    bool recordInput;         // "-record FILE"
    bool playbackInput;       // "-playback FILE"
    char* recordFileName;     // the file of the last "-record"/"-playback"; null when none
    bool restrictedPlatform;  // "-steam", or the game header's window flag
    char* gameFilePath;       // "data.win" beside the program, else the first "-game"
};
extern RunSettings g_RunSettings;

// Copies the process's command line into g_CommandLineArray, cut to
// kCommandLineMaxLength characters and terminated.
void CommandLine_Store(const char* commandLine);

// Joins argv into one command line as the desktop platform hands it over:
// arguments separated by one blank, an argument that is empty or holds bytes
// below 33 written in double quotes.  The result is cut to `size` - 1 bytes.
void CommandLine_Join(int argc, char** argv, char* out, size_t size);

// Copies the token that starts at `position` (after any separators) into
// g_CommandLineToken and returns the position just after it.
size_t CommandLine_NextToken(size_t position, const char* text);

// Resets the settings, then, when text is not null, reads the options from it.
void ParseCommandLine(const char* text);

// Sets the game file's path (an owned copy) unless one is set already.
void RunSettings_SetGameFile(const char* path);
// Frees the owned strings of the settings (shutdown).
void RunSettings_Free();

// Break points asked for with "-bp name@line", in command-line order, for
// the VM's break-point list.  The names are owned here until shutdown.
int CommandLine_BreakPointCount();
bool CommandLine_BreakPoint(int index, const char** name, int32_t* line);
