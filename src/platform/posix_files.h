#pragma once
// The operating-system half of the file layer and the timer: every POSIX call
// that the portable file code needs lives here, so that the rest of the
// runtime never includes a system header for files, folders or clocks.
//
// Strings returned as char* are new memory-manager blocks (MEM_FREE them).
#include <cstdint>
#include <cstdio>

// What a path names, following links (as a plain attribute query would).
enum class PlatformFileKind { Missing, Regular, Directory, Device, Other };
PlatformFileKind Platform_FileKind(const char* path);

// True when the path itself (not what it points to) is a symbolic link.
bool Platform_IsLink(const char* path);

// Creates one folder (not its parents); true when it was made.
bool Platform_MakeDirectory(const char* path);

// Deletes a folder with everything in it.  Links met inside are removed as
// links: nothing outside the tree is followed, read or deleted, and a path
// that is itself a link is refused.  False at the first failure.
bool Platform_DeleteTree(const char* path);

// Makes a new private folder "<base>/<prefix>XXXXXX" with an unpredictable
// suffix (mode 0700); its path, or null.
char* Platform_MakeUniqueDirectory(const char* base, const char* prefix);

// The folder for temporary files: $TMPDIR when it is set and absolute, else "/tmp".
const char* Platform_TempBase();

// The folder for per-user application data: $XDG_DATA_HOME when it is set and
// absolute, else "$HOME/.local/share"; null when neither can be found.
char* Platform_UserDataDirectory();

// The process's current folder, or null.
char* Platform_CurrentDirectory();

// The canonical path with every link resolved, or null when it does not exist.
char* Platform_RealPath(const char* path);

// Opens a file with the C runtime, but only when it is a regular file: a
// folder or a device opens "rb" on POSIX, which the callers must not take
// for a file.  Null otherwise.
FILE* Platform_OpenRegularFile(const char* path, const char* mode);

// A file's times as seconds since 1970-01-01 UTC (with fractions).
struct PlatformFileTimes {
    double modified;
    double accessed;
    double changed;  // status change: the nearest POSIX has to a creation time
};
bool Platform_FileTimes(const char* path, PlatformFileTimes* out);

// Microseconds on the monotonic clock (unaffected by changes of the date).
int64_t Platform_MonotonicMicroseconds();

// Blocks the calling thread for about the given milliseconds (0 or less: none).
void Platform_SleepMilliseconds(int64_t milliseconds);
