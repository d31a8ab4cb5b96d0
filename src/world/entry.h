#pragma once
// The program's entry: fixes the command line, finds the game data file,
// starts the modules, runs the main loop and shuts everything down.
#include <cstddef>

// Exit codes of the program.
constexpr int kExitOk = 0;              // the game ran and ended, or the window was closed
constexpr int kExitStartupFailed = 1;   // no display, or the game could not be loaded or started
constexpr int kExitFatalError = 2;      // the game ended after a fatal error
constexpr int kExitSignalBase = 128;    // + the signal (SIGTERM, SIGINT) that ended the run
// A crash exits with kCrashExitBase + the signal number (platform/crash_handler.h).

// The whole program (argv[0] is the program's own path).
int WinMain(int argc, char** argv);

// The game file that lies beside the executable: the executable's folder
// (up to its last "/") followed by "data.win".  False when the result does
// not fit in `size` bytes.
bool Entry_DataFilePath(const char* executablePath, char* out, size_t size);
