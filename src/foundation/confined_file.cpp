#include "foundation/confined_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/file_system.h"
#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "platform/posix_files.h"
#include "platform/replace_file.h"

namespace {

// The save folder's name when the game gives none that can be used.
constexpr const char* kFallbackGameFolder = "unnamed_game";
// Stream buffer for whole-file reads: large reads go through in few calls.
constexpr size_t kReadBufferSize = 32768;
// The UTF-8 byte-order mark that text-mode in-memory files skip.
constexpr uint8_t kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

struct WhiteListNode {
    WhiteListNode* next;
    char* name;  // owned; the full name, normalised
};

char* g_programFolder = nullptr;     // with a trailing "/"
char* g_gameName = nullptr;          // already made safe
char* g_saveFolder = nullptr;        // with a trailing "/"; made on first request
char* g_workingDirectory = nullptr;  // null while unset
WhiteListNode* g_readList = nullptr;
WhiteListNode* g_writeList = nullptr;

void ReplaceText(char** slot, char* text) {
    if (*slot != nullptr) MEM_FREE(*slot);
    *slot = text;
}

// ---- Lexical path handling ---------------------------------------------------

std::string Slashed(const char* name) {
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// "/a/./b//../c" -> "/a/c"; ".." at the root stays at the root.  The input is
// absolute; the result is absolute without a trailing "/" (the root is "/").
std::string Normalised(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts) result += "/" + part;
    return result.empty() ? "/" : result;
}

std::string CurrentFolder() {
    char* cwd = Platform_CurrentDirectory();
    std::string folder = cwd != nullptr ? cwd : "/";
    if (cwd != nullptr) MEM_FREE(cwd);
    return folder;
}

// The full, normalised form of a game's name.
std::string FullName(const char* name) {
    std::string path = Slashed(name);
    if (path.empty() || path[0] != '/') path = CurrentFolder() + "/" + path;
    return Normalised(path);
}

// True when `full` is `base` or lies below it, by whole path components;
// `rest` receives the part after the base (no leading "/").
bool SplitBelow(const std::string& full, const std::string& base, std::string* rest) {
    if (base == "/") {
        *rest = full.substr(1);
        return true;
    }
    if (full.compare(0, base.size(), base) != 0) return false;
    if (full.size() == base.size()) {
        rest->clear();
        return true;
    }
    if (full[base.size()] != '/') return false;
    *rest = full.substr(base.size() + 1);
    return true;
}

// Of the base folders that hold `full`, the most specific one (the longest):
// the current folder is often an ancestor of the game's and the save folders
// here, and must not take names that already lie inside those.
bool SplitByBestBase(const std::string& full, const std::vector<const char*>& bases, std::string* rest) {
    size_t bestLength = 0;
    bool found = false;
    for (const char* base : bases) {
        if (base == nullptr) continue;
        std::string normal = Normalised(Slashed(base));
        std::string candidate;
        if (normal.size() >= bestLength && SplitBelow(full, normal, &candidate)) {
            bestLength = normal.size();
            *rest = candidate;
            found = true;
        }
    }
    return found;
}

// ---- Links ---------------------------------------------------------------------

// The link-resolved form of the deepest part of `path` that exists.  A dangling
// link on the way gives false: writing through it would create its target,
// wherever that is.
bool RealDeepestExisting(std::string path, std::string* real) {
    while (true) {
        char* resolved = Platform_RealPath(path.c_str());
        if (resolved != nullptr) {
            *real = resolved;
            MEM_FREE(resolved);
            return true;
        }
        if (Platform_IsLink(path.c_str())) return false;
        size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path == "/") return false;
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

// The result must stay inside its folder once links are resolved.
bool StaysInside(const std::string& result, const char* folder) {
    std::string realFolder;
    std::string realResult;
    if (!RealDeepestExisting(Normalised(Slashed(folder)), &realFolder)) return false;
    if (!RealDeepestExisting(result, &realResult)) return false;
    std::string rest;
    return SplitBelow(realResult, realFolder, &rest);
}

bool OnList(const WhiteListNode* list, const std::string& full) {
    // Names compare exactly: the file systems here are case-sensitive, so a
    // name differing in case is another file than the one the player chose.
    for (const WhiteListNode* node = list; node != nullptr; node = node->next)
        if (full == node->name) return true;
    return false;
}

void AddToList(WhiteListNode** list, const char* name) {
    if (name == nullptr || name[0] == '\0') return;
    WhiteListNode* node = new WhiteListNode{*list, File_CopyText(FullName(name).c_str())};
    *list = node;
}

void FreeList(WhiteListNode** list) {
    while (*list != nullptr) {
        WhiteListNode* next = (*list)->next;
        MEM_FREE((*list)->name);
        delete *list;
        *list = next;
    }
}

void Store(char* out, int size, const std::string& text) {
    if (out == nullptr || size < 1) return;
    // A result that does not fit is refused rather than cut into another name.
    if (text.size() + 1 > static_cast<size_t>(size)) {
        out[0] = '\0';
        return;
    }
    memcpy(out, text.c_str(), text.size() + 1);
}

// Resolves `name` into `target` through the given bases (see the header).
std::string Resolve(const char* name, const char* target, const std::vector<const char*>& bases,
                    const WhiteListNode* whiteList) {
    if (name == nullptr || target == nullptr) return "";
    std::string full = FullName(name);
    std::string rest;
    if (SplitByBestBase(full, bases, &rest)) {
        std::string result = Normalised(Slashed(target));
        if (!rest.empty()) result += (result == "/" ? "" : "/") + rest;
        return StaysInside(result, target) ? result : "";
    }
    return OnList(whiteList, full) ? full : "";
}

// ---- Files -------------------------------------------------------------------

// The length of an open file, or -1 (also for files too long for an i32).
int32_t OpenFileLength(FILE* file) {
    if (fseek(file, 0, SEEK_END) != 0) return -1;
    long length = ftell(file);
    if (length < 0 || length > INT32_MAX - 1 || fseek(file, 0, SEEK_SET) != 0) return -1;
    return static_cast<int32_t>(length);
}

uint8_t* ReadResolved(void (*resolve)(char*, int, const char*), const char* name, int32_t* size) {
    char path[kLoadSavePathSize];
    resolve(path, sizeof path, name);
    return LoadSave_ReadWholeFile(path, size);
}

bool ExistsResolved(void (*resolve)(char*, int, const char*), const char* name) {
    char path[kLoadSavePathSize];
    resolve(path, sizeof path, name);
    return LoadSave_CanOpenForReading(path);
}

int32_t SizeResolved(void (*resolve)(char*, int, const char*), const char* name) {
    char path[kLoadSavePathSize];
    resolve(path, sizeof path, name);
    return LoadSave_FileSize(path);
}

}  // namespace

// ---- The folders ---------------------------------------------------------------

void LoadSave_SetGameFile(const char* gameFilePath) {
    std::string path = gameFilePath != nullptr ? Slashed(gameFilePath) : "";
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? CurrentFolder() : FullName(path.substr(0, slash + 1).c_str());
    if (folder.back() != '/') folder += "/";
    ReplaceText(&g_programFolder, File_CopyText(folder.c_str()));
}

const char* GetProgramDirectory() {
    if (g_programFolder == nullptr) LoadSave_SetGameFile(nullptr);
    return g_programFolder;
}

char* LoadSave_SafeFolderName(const char* gameName) {
    std::string name;
    for (const char* p = gameName != nullptr ? gameName : ""; *p != '\0'; ++p)
        if (*p != '/' && *p != '\\') name += *p;
    // Removing one ".." can join two dots into another: repeat until none is left.
    for (size_t at = name.find(".."); at != std::string::npos; at = name.find("..")) name.erase(at, 2);
    if (name.empty() || name == ".") name = kFallbackGameFolder;
    return File_CopyText(name.c_str());
}

void LoadSave_SetGameName(const char* gameName) {
    ReplaceText(&g_gameName, LoadSave_SafeFolderName(gameName));
    // The folder follows the name: made again on the next request.
    ReplaceText(&g_saveFolder, nullptr);
}

const char* GetSaveDirectory() {
    if (g_saveFolder != nullptr) return g_saveFolder;
    char* base = Platform_UserDataDirectory();
    if (base == nullptr) return nullptr;
    std::string folder = Normalised(base) + "/" + (g_gameName != nullptr ? g_gameName : kFallbackGameFolder);
    MEM_FREE(base);
    // Nothing is kept when the folder cannot be made, so a later call tries again.
    if (!CreateDirectoryTree(folder.c_str())) return nullptr;
    g_saveFolder = File_CopyText((folder + "/").c_str());
    // Files that an earlier run was rewriting when it was killed.
    Platform_ReplaceFileRemoveLeftovers(g_saveFolder);
    return g_saveFolder;
}

void LoadSave_SetWorkingDirectory(const char* directory) {
    ReplaceText(&g_workingDirectory, directory != nullptr ? File_CopyText(FullName(directory).c_str()) : nullptr);
}

void LoadSave_AddReadWhiteList(const char* fullName) { AddToList(&g_readList, fullName); }

void LoadSave_AddWriteWhiteList(const char* fullName) { AddToList(&g_writeList, fullName); }

void LoadSave_SetOptionsIni(IniFile*) {}

void LoadSave_Init() { CStream::SetFileSource(&LoadSave_ReadSaveThenBundleFile); }

void LoadSave_Free() {
    CStream::SetFileSource(nullptr);
    ReplaceText(&g_programFolder, nullptr);
    ReplaceText(&g_gameName, nullptr);
    ReplaceText(&g_saveFolder, nullptr);
    ReplaceText(&g_workingDirectory, nullptr);
    FreeList(&g_readList);
    FreeList(&g_writeList);
}

// ---- Resolution ------------------------------------------------------------------

void LoadSave_BundlePath(char* out, int size, const char* name) {
    Platform_ReplaceFileWait();  // a file being saved in the background is seen whole
    std::string cwd = CurrentFolder();
    const char* program = GetProgramDirectory();
    Store(out, size, Resolve(name, program, {cwd.c_str(), g_workingDirectory, program}, g_readList));
}

void LoadSave_SavePath(char* out, int size, const char* name) {
    Platform_ReplaceFileWait();  // a file being saved in the background is seen whole
    std::string cwd = CurrentFolder();
    const char* save = GetSaveDirectory();
    Store(out, size,
          Resolve(name, save, {cwd.c_str(), g_workingDirectory, GetProgramDirectory(), save}, g_writeList));
}

// ---- Whole files -------------------------------------------------------------------

uint8_t* LoadSave_ReadWholeFile(const char* path, int32_t* size) {
    Platform_ReplaceFileWait();  // a file being saved in the background is seen whole
    if (size != nullptr) *size = 0;
    FILE* file = Platform_OpenRegularFile(path, "rb");
    if (file == nullptr) return nullptr;
    setvbuf(file, nullptr, _IOFBF, kReadBufferSize);
    int32_t length = OpenFileLength(file);
    uint8_t* block = nullptr;
    if (length >= 0) {
        // Every byte is read over (a short read frees the block), so only the
        // one byte of an empty file needs clearing.
        block = static_cast<uint8_t*>(length > 0 ? MEM_ALLOC_NOCLEAR(static_cast<size_t>(length)) : MEM_ALLOC(1));
        if (fread(block, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
            MEM_FREE(block);
            block = nullptr;
        }
    }
    fclose(file);
    if (block != nullptr && size != nullptr) *size = length;
    return block;
}

uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size) {
    return ReadResolved(&LoadSave_BundlePath, name, size);
}

uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size) { return ReadResolved(&LoadSave_SavePath, name, size); }

uint8_t* LoadSave_ReadSaveThenBundleFile(const char* name, int32_t* size) {
    uint8_t* block = LoadSave_ReadSaveFile(name, size);
    return block != nullptr ? block : LoadSave_ReadBundleFile(name, size);
}

bool LoadSave_WriteSaveFile(const char* name, const void* buffer, int32_t size) {
    char path[kLoadSavePathSize];
    LoadSave_SavePath(path, sizeof path, name);
    if (path[0] == '\0' || !File_CreateParentDirectories(path)) return false;
    return LoadSave_WriteWholeFile(path, buffer, size);
}

bool LoadSave_BundleFileExists(const char* name) { return ExistsResolved(&LoadSave_BundlePath, name); }

bool LoadSave_SaveFileExists(const char* name) { return ExistsResolved(&LoadSave_SavePath, name); }

int32_t LoadSave_BundleFileSize(const char* name) { return SizeResolved(&LoadSave_BundlePath, name); }

int32_t LoadSave_SaveFileSize(const char* name) { return SizeResolved(&LoadSave_SavePath, name); }

bool LoadSave_CanOpenForReading(const char* path) {
    Platform_ReplaceFileWait();  // a file being saved in the background is seen whole
    FILE* file = Platform_OpenRegularFile(path, "rb");
    if (file == nullptr) return false;
    fclose(file);
    return true;
}

int32_t LoadSave_FileSize(const char* path) {
    Platform_ReplaceFileWait();  // a file being saved in the background is seen whole
    FILE* file = Platform_OpenRegularFile(path, "rb");
    if (file == nullptr) return -1;
    int32_t length = OpenFileLength(file);
    fclose(file);
    return length;
}

bool LoadSave_WriteWholeFile(const char* path, const void* buffer, int32_t size) {
    Platform_ReplaceFileWait();  // a file being saved in the background is seen whole
    if (path == nullptr || path[0] == '\0' || size < 0 || (buffer == nullptr && size > 0)) return false;
    // Through a temporary file: a failed or killed write leaves the old file whole.
    return Platform_ReplaceFile(path, buffer, size, nullptr);
}

// ---- In-memory files -----------------------------------------------------------------

MemFile* MemFile_Open(const char* name, const char* mode) {
    int32_t size = 0;
    uint8_t* buffer = LoadSave_ReadBundleFile(name, &size);
    if (buffer == nullptr) buffer = LoadSave_ReadSaveFile(name, &size);
    if (buffer == nullptr) return nullptr;
    MemFile* file = new MemFile{buffer, size, 0};
    bool text = mode != nullptr && strchr(mode, 't') != nullptr;
    if (text && size >= 3 && memcmp(buffer, kByteOrderMark, sizeof kByteOrderMark) == 0) file->position = 3;
    return file;
}

void MemFile_Close(MemFile* file) {
    if (file == nullptr) return;
    MEM_FREE(file->buffer);
    delete file;
}

int32_t MemFile_Position(const MemFile* file) { return file->position; }

void MemFile_Seek(MemFile* file, int32_t offset, int origin) {
    int64_t position;
    switch (origin) {
        case 0: position = offset; break;
        case 1: position = static_cast<int64_t>(file->position) + offset; break;
        case 2: position = static_cast<int64_t>(file->size) - offset; break;
        default: return;
    }
    // Kept within 0 .. INT32_MAX: a position before the data would make every
    // later read reach outside the buffer.
    if (position < 0) position = 0;
    if (position > INT32_MAX) position = INT32_MAX;
    file->position = static_cast<int32_t>(position);
}

bool MemFile_Eof(const MemFile* file) { return file->position >= file->size; }

bool MemFile_Eoln(const MemFile* file) {
    if (MemFile_Eof(file)) return true;
    uint8_t c = file->buffer[file->position];
    return c == 13 || c == 10;
}

int MemFile_GetChar(MemFile* file) {
    // The byte is returned as 0..255: a signed char would make byte 0xFF equal
    // to -1, the end-of-file value, and stop readers in the middle of binary data.
    int c = MemFile_Eof(file) ? -1 : file->buffer[file->position];
    if (file->position < INT32_MAX) ++file->position;
    return c;
}

namespace {

bool IsDigitAt(const MemFile* file, int32_t at) {
    return at < file->size && file->buffer[at] >= '0' && file->buffer[at] <= '9';
}

int32_t SkipDigits(const MemFile* file, int32_t at) {
    while (IsDigitAt(file, at)) ++at;
    return at;
}

bool IsCharAt(const MemFile* file, int32_t at, char a, char b) {
    return at < file->size && (file->buffer[at] == a || file->buffer[at] == b);
}

// The end of the decimal real at `at` ([sign] digits [. digits] [e [sign] digits]),
// or `at` itself when no number starts there.
int32_t ScanReal(const MemFile* file, int32_t at) {
    int32_t p = at;
    if (IsCharAt(file, p, '+', '-')) ++p;
    int32_t digitsStart = p;
    p = SkipDigits(file, p);
    bool hasDigits = p > digitsStart;
    if (IsCharAt(file, p, '.', '.')) {
        int32_t fraction = SkipDigits(file, p + 1);
        hasDigits = hasDigits || fraction > p + 1;
        p = fraction;
    }
    if (!hasDigits) return at;
    if (IsCharAt(file, p, 'e', 'E')) {
        int32_t q = p + 1;
        if (IsCharAt(file, q, '+', '-')) ++q;
        int32_t exponent = SkipDigits(file, q);
        if (exponent > q) p = exponent;
    }
    return p;
}

}  // namespace

double MemFile_ReadReal(MemFile* file) {
    while (!MemFile_Eof(file) && strchr(" \t\r\n\v\f", file->buffer[file->position]) != nullptr &&
           file->buffer[file->position] != 0)
        ++file->position;
    if (MemFile_Eof(file)) return 0.0;
    int32_t end = ScanReal(file, file->position);
    // The number is copied out so that the C parser never sees beyond the data.
    std::string text(reinterpret_cast<const char*>(file->buffer + file->position),
                     static_cast<size_t>(end - file->position));
    file->position = end;
    return text.empty() ? 0.0 : strtod(text.c_str(), nullptr);
}

int32_t MemFile_Read(void* dest, int32_t size, int32_t count, MemFile* file) {
    if (dest == nullptr || size <= 0 || count <= 0 || MemFile_Eof(file)) return 0;
    int64_t wanted = static_cast<int64_t>(size) * count;
    int64_t left = static_cast<int64_t>(file->size) - file->position;
    int32_t bytes = static_cast<int32_t>(wanted < left ? wanted : left);
    memcpy(dest, file->buffer + file->position, static_cast<size_t>(bytes));
    file->position += bytes;
    return bytes;
}
