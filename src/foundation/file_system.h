#pragma once
// The file layer that the loaders and the file built-ins use: existence
// tests, parts of file names, creating and deleting folder trees, file times
// and the per-run temporary folder.
//
// Every char* result is a new memory-manager string (MEM_FREE it).  Failures
// are results (false, an empty string, null); nothing is shown to the user.
#include <cstddef>
#include <cstdint>

// Copies of names and texts as new memory-manager strings (NUL-terminated).
char* File_CopyText(const char* text);
char* File_CopyRange(const char* text, size_t length);

// A regular file (not a folder, not a device) exists at the path.
bool FileExists(const char* path);
// A folder exists at the path.
bool DirectoryExists(const char* path);

// The text before the last backslash, or before the last slash when there is
// no backslash, without the separator; empty when there is no separator or it
// is the first character.
char* ExtractFilePath(const char* name);
// The text after the last backslash, else after the last slash, else the name.
char* ExtractFileName(const char* name);
// The drive ("C:") of a name that starts with a letter and a colon, else empty.
char* ExtractFileDrive(const char* name);
// The extension with its dot ("." and what follows it in the last part of the
// name), or empty.
char* ExtractFileExt(const char* name);

// True when i >= 1, i is below the length and name[i] is a backslash.
bool File_IsDelimiter(const char* name, int i);
// In place: removes a final separator from a name of at least two characters.
void File_ExcludeTrailingBackslash(char* name);

// The process's current folder (empty when it cannot be read).
char* File_GetCurrentDir();

// Creates the folder and every missing folder above it.  A null or empty
// path gives false; an existing folder gives true and creates nothing.
bool CreateDirectoryTree(const char* path);
// Makes sure that the folder holding `path` exists (the part before its last
// separator); a name without a separator needs nothing and gives true.
bool File_CreateParentDirectories(const char* path);
// Deletes a folder with its contents without following links; false at the
// first failure.
bool File_DeleteTree(const char* path);

// File times, seconds since 1970-01-01 UTC; false when the path is missing.
struct FileTimes {
    double modified;
    double accessed;
    double changed;
};
bool File_GetTimes(const char* path, FileTimes* out);

// The per-run temporary folder: a private folder with an unpredictable name
// under $TMPDIR (else /tmp), made at start-up and removed with its contents at
// shutdown, or at exit() when a fatal error ends the program first.
bool TempFolder_Create();
bool TempFolder_Delete();
// A copy of the temporary folder's path, or null before it is made.
char* File_TempDirectory();
// A name in the temporary folder that names no existing file, ending in `ext`
// (null when there is no temporary folder).
char* File_TempFileName(const char* ext);
