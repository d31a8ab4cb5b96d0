#pragma once
// Writing a whole file so that a failure never leaves it half written: the
// bytes go to a new temporary file beside it, which is flushed to the disk
// and then renamed over the target in one step.  Readers see the old file or
// the new one, never a mixture, and a full disk or a killed process leaves
// the old file as it was.
//
// Temporary files are named "<file>.quillmark-<process id>-XXXXXX".  One
// that a killed run left behind is removed at a later start
// (Platform_ReplaceFileRemoveLeftovers); one that a running process is
// still writing is left alone.
#include <cstdint>
#include <cstdio>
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

// A replacement written through a stream (a file a game writes piece by
// piece): the stream writes the temporary file, and closing it with
// Platform_ReplaceStreamClose puts the file in place.  `readable` opens it
// for reading too ("w+b"), else for writing only ("wb").  Null when the
// temporary file cannot be made.  A stream still open when the program
// exits is put in place then, as the C runtime would flush it.
FILE* Platform_ReplaceStreamOpen(const char* path, bool readable);
// Closes a stream: one from Platform_ReplaceStreamOpen replaces its target
// (false when that fails: the old file then stays), any other is fclosed.
bool Platform_ReplaceStreamClose(FILE* stream);
// Closes a stream from Platform_ReplaceStreamOpen without putting its file
// in place (the target stays as it was).  Any other stream is just closed.
void Platform_ReplaceStreamDiscard(FILE* stream);

// For an end that cannot wait for the program's own shutdown (a signal
// whose grace has run out): gives the replacements being written up to
// `waitMilliseconds` to finish, then removes the temporary file of every
// one not finished and of every open replacement stream, and refuses every
// later replacement, so that only whole old or whole new files remain.
// Safe on any thread; the process is expected to end right after.
void Platform_ReplaceFileSettle(int64_t waitMilliseconds);

// Removes, in `folder` and the folders below it (links are not followed),
// the temporary files of replacements whose process no longer runs.
void Platform_ReplaceFileRemoveLeftovers(const char* folder);
// True when a file name (without its folder) is a replacement's temporary file.
bool Platform_IsReplaceTemporaryName(const char* name);
// The temporary-file name of a replacement of `path` by process `pid` with
// the six-character `suffix` (the crash report makes its own this way).
std::string Platform_ReplaceFileTemporaryName(const char* path, long pid, const char* suffix);
