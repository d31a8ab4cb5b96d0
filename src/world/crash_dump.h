#pragma once
// The crash dump: when the program dies of a fatal signal, "ZozaRuva.dmp"
// is written with a readable report (see platform/crash_handler.h) and the
// program exits with a non-zero code.

constexpr char kCrashDumpName[] = "ZozaRuva.dmp";

// Installs the writer with the dump in `folder` (ending in "/"), or in the
// current folder for null.  Entry installs it in the current folder, and
// again in the save folder once the game's name is known.
bool UnhandledExceptionFilter_Install(const char* folder);
void UnhandledExceptionFilter_Uninstall();
