#pragma once
// Starting other programs without a shell: an argument vector goes straight
// to posix_spawn, so no character of a game's text (";", "|", "$(...)",
// quotes) is ever interpreted by a command interpreter.
#include <string>
#include <vector>

// Splits a command line into arguments as Windows programs parse theirs
// (games pass such lines): blanks and tabs separate arguments outside
// double quotes; 2n backslashes before a quote give n backslashes and the
// quote opens or closes a quoted part; 2n + 1 backslashes before a quote
// give n backslashes and a literal quote; "" inside a quoted part is a
// literal quote; other backslashes are themselves.
std::vector<std::string> Launcher_SplitArguments(const char* line);

// Starts argv[0] (a path, or a name looked up along PATH) with argv, in
// `folder` when it is non-empty, with no file descriptors but 0-2.  The
// process id, or -1 when it cannot be started.
int Launcher_Spawn(const std::vector<std::string>& argv, const char* folder);

// True once process `pid` has ended; *exitCode is its exit status (128 +
// the signal when a signal ended it).  Never blocks.
bool Launcher_Poll(int pid, int* exitCode);

// A child nobody waits for: it is reaped (here or by a later call) so that
// it leaves no zombie behind.
void Launcher_Release(int pid);

// True when `path` names a regular file that this process may run.
bool Launcher_IsExecutableFile(const char* path);
