#pragma once
// Writing a whole file so that a failure never leaves it half written: the
// bytes go to a new temporary file beside it, which is flushed to the disk
// and then renamed over the target in one step.  Readers see the old file or
// the new one, never a mixture, and a full disk or a killed process leaves
// the old file as it was.
#include <cstdint>
#include <string>

// Writes `size` bytes to `path`, replacing what is there.  False, with the
// reason in *why (when given), when anything fails; the temporary file is
// then removed and the old file is untouched.
bool Platform_ReplaceFile(const char* path, const void* data, int64_t size, std::string* why);

// The same replacement on a thread of its own, so that the caller does not
// wait for the disk (a saved game at the end of a frame).  One replacement
// runs at a time: starting another first waits for the one running.  The
// bytes must stay untouched until the replacement has finished (a wait, or a
// result taken).  Every reader or writer of files calls
// Platform_ReplaceFileWait first, so nothing ever sees the old file after the
// new one was asked for; the program's exit waits too.
void Platform_ReplaceFileStart(const char* path, const void* data, int64_t size);
// Waits until no replacement runs.
void Platform_ReplaceFileWait();
// The outcome of the last finished replacement, once: true when there was one
// not yet taken, with its path, whether it succeeded and why not.  Never waits.
bool Platform_ReplaceFileTakeResult(std::string* path, bool* ok, std::string* why);
