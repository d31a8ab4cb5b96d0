#include "foundation/file_system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/memory_manager.h"
#include "foundation/random.h"
#include "platform/posix_files.h"
#include "platform/replace_file.h"

namespace {

// Prefix of the per-run temporary folder's name.
constexpr const char* kTempFolderPrefix = "ql_ttt_";
// Temporary file names draw a number below this.
constexpr int32_t kTempFileNumberRange = 100000;

// The per-run temporary folder; null until made.
char* g_tempFolder = nullptr;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The last backslash, or the last slash when the name has no backslash.
const char* LastSeparator(const char* name) {
    const char* backslash = strrchr(name, '\\');
    return backslash != nullptr ? backslash : strrchr(name, '/');
}

}  // namespace

char* File_CopyRange(const char* text, size_t length) {
    char* copy = static_cast<char*>(MEM_ALLOC(length + 1));
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char* File_CopyText(const char* text) { return text != nullptr ? File_CopyRange(text, strlen(text)) : File_CopyRange("", 0); }

bool FileExists(const char* path) {
    Platform_ReplaceFileWait();  // a file being saved in the background exists once it is whole
    return Platform_FileKind(path) == PlatformFileKind::Regular;
}

bool DirectoryExists(const char* path) { return Platform_FileKind(path) == PlatformFileKind::Directory; }

char* ExtractFilePath(const char* name) {
    if (name == nullptr) return File_CopyText("");
    const char* separator = LastSeparator(name);
    if (separator == nullptr || separator == name) return File_CopyText("");
    return File_CopyRange(name, static_cast<size_t>(separator - name));
}

char* ExtractFileName(const char* name) {
    if (name == nullptr) return File_CopyText("");
    const char* separator = LastSeparator(name);
    return File_CopyText(separator != nullptr ? separator + 1 : name);
}

char* ExtractFileDrive(const char* name) {
    bool hasDrive = name != nullptr && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
                    name[1] == ':';
    return hasDrive ? File_CopyRange(name, 2) : File_CopyText("");
}

char* ExtractFileExt(const char* name) {
    if (name == nullptr) return File_CopyText("");
    const char* base = name;
    for (const char* p = name; *p != '\0'; ++p)
        if (IsSeparator(*p)) base = p + 1;
    const char* dot = strrchr(base, '.');
    return File_CopyText(dot != nullptr ? dot : "");
}

bool File_IsDelimiter(const char* name, int i) {
    if (name == nullptr || i < 1) return false;
    return static_cast<size_t>(i) < strlen(name) && name[i] == '\\';
}

void File_ExcludeTrailingBackslash(char* name) {
    if (name == nullptr) return;
    size_t length = strlen(name);
    if (length >= 2 && IsSeparator(name[length - 1])) name[length - 1] = '\0';
}

char* File_GetCurrentDir() {
    char* cwd = Platform_CurrentDirectory();
    return cwd != nullptr ? cwd : File_CopyText("");
}

bool CreateDirectoryTree(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    char* own = File_CopyText(path);
    File_ExcludeTrailingBackslash(own);
    bool ok = DirectoryExists(own);
    if (!ok) {
        char* parent = ExtractFilePath(own);
        // An empty parent is the root or the current folder: nothing to make above.
        bool parentOk = parent[0] == '\0' || strcmp(parent, own) == 0 || CreateDirectoryTree(parent);
        // Another process (or a racing call) may have made it meanwhile.
        ok = parentOk && (Platform_MakeDirectory(own) || DirectoryExists(own));
        MEM_FREE(parent);
    }
    MEM_FREE(own);
    return ok;
}

bool File_CreateParentDirectories(const char* path) {
    if (path == nullptr) return false;
    const char* separator = LastSeparator(path);
    if (separator == nullptr || separator == path) return true;
    char* folder = File_CopyRange(path, static_cast<size_t>(separator - path));
    bool ok = CreateDirectoryTree(folder);
    MEM_FREE(folder);
    return ok;
}

bool File_DeleteTree(const char* path) { return Platform_DeleteTree(path); }

bool File_GetTimes(const char* path, FileTimes* out) {
    PlatformFileTimes times;
    if (out == nullptr || !Platform_FileTimes(path, &times)) return false;
    *out = FileTimes{times.modified, times.accessed, times.changed};
    return true;
}

namespace {
// Fatal errors end the program with exit() and never reach the shutdown
// sequence; the folder must not be left behind on those paths either.
void DeleteTempFolderAtExit() { TempFolder_Delete(); }
}  // namespace

bool TempFolder_Create() {
    static bool s_exitHookSet = false;
    if (g_tempFolder != nullptr) return true;
    g_tempFolder = Platform_MakeUniqueDirectory(Platform_TempBase(), kTempFolderPrefix);
    if (g_tempFolder != nullptr && !s_exitHookSet) s_exitHookSet = atexit(&DeleteTempFolderAtExit) == 0;
    return g_tempFolder != nullptr;
}

bool TempFolder_Delete() {
    if (g_tempFolder == nullptr) return true;
    bool ok = File_DeleteTree(g_tempFolder);
    MEM_FREE(g_tempFolder);
    g_tempFolder = nullptr;
    return ok;
}

char* File_TempDirectory() { return g_tempFolder != nullptr ? File_CopyText(g_tempFolder) : nullptr; }

char* File_TempFileName(const char* ext) {
    if (g_tempFolder == nullptr) return nullptr;
    if (ext == nullptr) ext = "";
    size_t capacity = strlen(g_tempFolder) + strlen(ext) + 16;
    char* candidate = static_cast<char*>(MEM_ALLOC(capacity));
    // The folder is private to this run, so a guessable number is harmless here.
    do {
        snprintf(candidate, capacity, "%s/a%u%s", g_tempFolder, Random_Int(kTempFileNumberRange), ext);
    } while (Platform_FileKind(candidate) != PlatformFileKind::Missing);
    return candidate;
}
