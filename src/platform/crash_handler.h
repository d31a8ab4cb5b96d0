#pragma once
// The fatal-signal handler behind the crash dump.  On SIGSEGV, SIGBUS,
// SIGFPE, SIGILL or SIGABRT it writes a readable report into the dump file
// named at installation, prints a short notice to the standard error, and
// ends the process with kCrashExitBase + the signal number.  Everything done
// inside the handler is async-signal-safe: the path is kept in a fixed
// buffer, the report is formatted by hand and written with write(2).
//
// The report's folder is opened at installation and the report is written
// there only: into a new temporary file (never through a link planted in the
// folder) that is then renamed over the dump file, so that a link at the
// dump's name is replaced, never followed, and a crash while writing leaves
// the old report whole.
//
// The report holds: the signal and its name, the signal code, the faulting
// address, the instruction and stack pointers, the thread that faulted
// (and whether it is the main thread), the backtrace of that thread with
// symbol names where the dynamic symbol table has them, and the process's
// memory map (/proc/self/maps: every module with its address range), which
// turns the backtrace's addresses into modules and offsets.
#include <cstddef>

constexpr int kCrashExitBase = 128;
// Longest dump path the handler keeps.
constexpr size_t kCrashPathSize = 4096;

// Installs the handler (on an alternate stack, so that a stack overflow is
// reported too).  False when the path is too long or the handler cannot be
// installed.  A second call replaces the path.
bool CrashHandler_Install(const char* dumpPath);
void CrashHandler_Uninstall();
