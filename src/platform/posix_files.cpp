#include "platform/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/memory_manager.h"

namespace {

// Fallbacks when the environment names no folder.
constexpr const char* kDefaultTempBase = "/tmp";
constexpr const char* kUserDataBelowHome = "/.local/share";

// mkdtemp wants exactly six X at the end of its template.
constexpr const char* kUniqueSuffix = "XXXXXX";

char* CopyString(const char* text) {
    size_t length = strlen(text);
    char* copy = static_cast<char*>(MEM_ALLOC(length + 1));
    memcpy(copy, text, length + 1);
    return copy;
}

char* JoinStrings(const char* a, const char* b) {
    size_t la = strlen(a);
    size_t lb = strlen(b);
    char* joined = static_cast<char*>(MEM_ALLOC(la + lb + 1));
    memcpy(joined, a, la);
    memcpy(joined + la, b, lb + 1);
    return joined;
}

// An environment value that names an absolute folder, else null (a relative
// value would depend on wherever the program was started).
const char* AbsoluteEnv(const char* name) {
    const char* value = getenv(name);
    if (value == nullptr || value[0] != '/') return nullptr;
    return value;
}

double ToSeconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }

bool DeleteTreeAt(int parentFd, const char* name);

// Removes every entry of an open folder; the folder descriptor is consumed.
bool DeleteEntries(int dirFd) {
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return false;
    }
    bool ok = true;
    while (ok) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        ok = DeleteTreeAt(dirfd(dir), entry->d_name);
    }
    closedir(dir);
    return ok;
}

// Deletes `name` inside the folder `parentFd`.  The entry is examined without
// following links and a folder is opened with O_NOFOLLOW, so a link (even one
// swapped in meanwhile) is only ever unlinked, never entered.
bool DeleteTreeAt(int parentFd, const char* name) {
    struct stat info;
    if (fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(info.st_mode)) return unlinkat(parentFd, name, 0) == 0;
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    if (!DeleteEntries(fd)) return false;
    return unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

}  // namespace

PlatformFileKind Platform_FileKind(const char* path) {
    struct stat info;
    if (path == nullptr || path[0] == '\0' || stat(path, &info) != 0) return PlatformFileKind::Missing;
    if (S_ISREG(info.st_mode)) return PlatformFileKind::Regular;
    if (S_ISDIR(info.st_mode)) return PlatformFileKind::Directory;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return PlatformFileKind::Device;
    return PlatformFileKind::Other;
}

bool Platform_IsLink(const char* path) {
    struct stat info;
    return path != nullptr && lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

bool Platform_MakeDirectory(const char* path) { return path != nullptr && mkdir(path, 0777) == 0; }

bool Platform_DeleteTree(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    struct stat info;
    if (lstat(path, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    return DeleteTreeAt(AT_FDCWD, path);
}

char* Platform_MakeUniqueDirectory(const char* base, const char* prefix) {
    if (base == nullptr || prefix == nullptr) return nullptr;
    size_t length = strlen(base) + 1 + strlen(prefix) + strlen(kUniqueSuffix);
    char* path = static_cast<char*>(MEM_ALLOC(length + 1));
    snprintf(path, length + 1, "%s/%s%s", base, prefix, kUniqueSuffix);
    if (mkdtemp(path) == nullptr) {
        MEM_FREE(path);
        return nullptr;
    }
    return path;
}

const char* Platform_TempBase() {
    const char* base = AbsoluteEnv("TMPDIR");
    return base != nullptr ? base : kDefaultTempBase;
}

char* Platform_UserDataDirectory() {
    const char* data = AbsoluteEnv("XDG_DATA_HOME");
    if (data != nullptr) return CopyString(data);
    const char* home = AbsoluteEnv("HOME");
    if (home == nullptr) return nullptr;
    return JoinStrings(home, kUserDataBelowHome);
}

char* Platform_CurrentDirectory() {
    char* cwd = getcwd(nullptr, 0);  // C heap: copied over at once
    if (cwd == nullptr) return nullptr;
    char* copy = CopyString(cwd);
    free(cwd);
    return copy;
}

char* Platform_RealPath(const char* path) {
    if (path == nullptr || path[0] == '\0') return nullptr;
    char* real = realpath(path, nullptr);  // C heap: copied over at once
    if (real == nullptr) return nullptr;
    char* copy = CopyString(real);
    free(real);
    return copy;
}

FILE* Platform_OpenRegularFile(const char* path, const char* mode) {
    if (path == nullptr || path[0] == '\0') return nullptr;
    FILE* file = fopen(path, mode);
    if (file == nullptr) return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        fclose(file);
        return nullptr;
    }
    return file;
}

bool Platform_FileTimes(const char* path, PlatformFileTimes* out) {
    struct stat info;
    if (path == nullptr || out == nullptr || stat(path, &info) != 0) return false;
    out->modified = ToSeconds(info.st_mtim);
    out->accessed = ToSeconds(info.st_atim);
    out->changed = ToSeconds(info.st_ctim);
    return true;
}

int64_t Platform_MonotonicMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void Platform_SleepMilliseconds(int64_t milliseconds) {
    if (milliseconds <= 0) return;
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>((milliseconds % 1000) * 1000000)};
    // A signal cuts the sleep short; the rest is slept, as the caller asked.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}
