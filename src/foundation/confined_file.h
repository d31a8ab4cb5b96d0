#pragma once
// Confined file access: every file that a game reads or writes by name passes
// through here.  Names are resolved against two folders: the program folder
// (the game's included files; read only) and the per-game save folder (where
// everything the game writes goes).  A name outside both is refused, unless the
// player picked exactly that file in a file dialog.
//
// Resolution of a game's name (for reading against the program folder, for
// writing against the save folder):
//   1. backslashes become slashes (games written for Windows use them);
//   2. a relative name is taken from the current folder, and the full name is
//      normalised lexically ("." and ".." folded, repeated slashes merged), so
//      ".." can never climb above the root of the result;
//   3. the full name is matched against base folders by whole path components
//      ("/save" does not match "/save2"), the most specific first: the save
//      folder (writing only), the working directory or the program folder,
//      then the current folder; the part after the matched base is appended
//      to the target folder;
//   4. the result must stay inside the target folder once links are resolved
//      (a link inside the folder that leads out is refused);
//   5. failing all that, the full name is used as it stands only when it is on
//      the read (or write) list of files that the player chose in a dialog.
// An empty result names no file, so every operation on it fails.
#include <cstdint>

// Size of the buffers that resolved names are written into.
constexpr int kLoadSavePathSize = 2048;

// ---- The folders -----------------------------------------------------------

// The game file's path: the program folder becomes its folder (up to the last
// "/", else the last backslash) with a trailing "/".  A name without a folder
// takes the current folder.
void LoadSave_SetGameFile(const char* gameFilePath);
// The program folder with a trailing "/"; the current folder until a game
// file is set.  Owned by this module.
const char* GetProgramDirectory();

// The game's name from the game header; it names the save folder.  Path
// separators and ".." are dropped from it first, so that it stays one folder.
void LoadSave_SetGameName(const char* gameName);
// The per-game save folder with a trailing "/": "<user data folder>/<game
// name>/", created (every missing level) before it is first returned, when
// the temporary files that killed runs left in it are removed; null when the
// user data folder is unknown or cannot be made.  Owned by this module.
const char* GetSaveDirectory();
// The save folder's name for a game's name (what LoadSave_SetGameName keeps);
// a new memory-manager string.
char* LoadSave_SafeFolderName(const char* gameName);

// The working directory behind the working_directory variable; null unsets it.
void LoadSave_SetWorkingDirectory(const char* directory);

// Files that the player chose in an open-file or a save-file dialog; their full
// names may then be read (or written) where they are.
void LoadSave_AddReadWhiteList(const char* fullName);
void LoadSave_AddWriteWhiteList(const char* fullName);

// The game loader hands the options ini over here; nothing in it concerns
// file access, so the hook does nothing.
class IniFile;
void LoadSave_SetOptionsIni(IniFile* options);

// Installs the save-then-program-folder lookup as the file source of CStream.
void LoadSave_Init();
// Frees the folders and the white lists (shutdown).
void LoadSave_Free();

// ---- Resolution ------------------------------------------------------------

// `out` receives the resolved path, or the empty string; `size` is its capacity
// (a result that does not fit is refused, never cut).
void LoadSave_BundlePath(char* out, int size, const char* name);
void LoadSave_SavePath(char* out, int size, const char* name);

// ---- Whole files -----------------------------------------------------------

// Reads a whole regular file into a cleared memory-manager block (1 byte for an
// empty file); `size` receives the length.  Null when the file does not open.
uint8_t* LoadSave_ReadWholeFile(const char* path, int32_t* size);
uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size);
uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size);
// The save folder first, then the program folder (ini files, streams, images).
uint8_t* LoadSave_ReadSaveThenBundleFile(const char* name, int32_t* size);

// Resolves into the save folder, creates the missing folders of the path and
// writes the buffer; false when the file cannot be written whole.  Whole-file
// writes go through a temporary file renamed into place (platform/
// replace_file.h): a failed or killed write leaves the old file as it was.
bool LoadSave_WriteSaveFile(const char* name, const void* buffer, int32_t size);

bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_SaveFileExists(const char* name);
// The file's length, or -1 when it does not open.
int32_t LoadSave_BundleFileSize(const char* name);
int32_t LoadSave_SaveFileSize(const char* name);

// Unresolved forms: the path is used as it stands.
bool LoadSave_CanOpenForReading(const char* path);
int32_t LoadSave_FileSize(const char* path);
bool LoadSave_WriteWholeFile(const char* path, const void* buffer, int32_t size);

// ---- In-memory files for the text and binary file built-ins -----------------

struct MemFile {
    uint8_t* buffer;   // memory manager
    int32_t size;
    int32_t position;  // may lie beyond size after reads past the end
};

// Reads the whole file from the program folder, else from the save folder;
// null when neither has it.  With 't' in the mode a UTF-8 byte-order mark is
// skipped.
MemFile* MemFile_Open(const char* name, const char* mode);
void MemFile_Close(MemFile* file);
int32_t MemFile_Position(const MemFile* file);
// origin 0 sets, 1 adds, 2 sets size - offset; other origins do nothing.
void MemFile_Seek(MemFile* file, int32_t offset, int origin);
bool MemFile_Eof(const MemFile* file);
// At the end, or at byte 13 or 10.
bool MemFile_Eoln(const MemFile* file);
// The byte as 0..255, or -1 past the end; the position advances in both cases.
int MemFile_GetChar(MemFile* file);
// Skips white space and parses a decimal real; the position moves to where the
// parse stopped.  Never reads past the data; 0 when no number is there.
double MemFile_ReadReal(MemFile* file);
// Copies size x count bytes, cut to what is left, and advances; the count of
// bytes copied.
int32_t MemFile_Read(void* dest, int32_t size, int32_t count, MemFile* file);
