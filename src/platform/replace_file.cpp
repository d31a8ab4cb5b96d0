#include "platform/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What every temporary file's name carries before the process id.
constexpr char kTemporaryMark[] = ".quillmark-";
// mkstemp's six random characters.
constexpr size_t kSuffixLength = 6;
// Of a very long file name only this much goes into its temporary file's
// name, so that the mark and the suffix still fit in a name (255 bytes).
constexpr size_t kKeptNameLength = 200;
// Folders below the save folder that the leftover search goes into.
constexpr int kLeftoverDepth = 16;

bool Fail(std::string* why, const char* what, int error) {
    if (why != nullptr) *why = std::string(what) + ": " + strerror(error);
    return false;
}

bool WriteAll(int fd, const uint8_t* bytes, int64_t size) {
    while (size > 0) {
        ssize_t written = write(fd, bytes, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

// The mode of a file the player makes: 0666 less the process's umask.
// Reading the umask means setting it: only the main thread does that, so that
// no file made meanwhile by another thread gets the wrong mode.
mode_t PlayerFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// ---- Replacements in progress ---------------------------------------------------
//
// Every replacement is on this list from the moment its temporary file exists
// until it is renamed into place or removed, so that an end forced from
// another thread can let it finish or remove what it wrote.

struct Pending {
    std::string temporary;
    std::string target;
    FILE* stream = nullptr;  // a replacement stream, while the game writes it
    bool writing = false;    // its bytes are going to the disk now
};

std::mutex g_lock;
std::condition_variable g_changed;
std::vector<Pending> g_pending;  // guarded by g_lock
bool g_settled = false;          // guarded by g_lock: no replacement may start or finish

void FinishAtExit();

void HookExit() {
    static bool hooked = (atexit(FinishAtExit), true);
    (void)hooked;
}

std::vector<Pending>::iterator FindTemporary(const std::string& temporary) {
    for (auto it = g_pending.begin(); it != g_pending.end(); ++it)
        if (it->temporary == temporary) return it;
    return g_pending.end();
}

// Makes the temporary file of a replacement of `path` and enters it on the
// list; its descriptor, or -1 (errno set).  mkstemp makes the file itself
// (O_EXCL, mode 0600): nothing planted at a guessed name can be written through.
int BeginPending(const char* path, FILE* stream, bool writing, std::string* temporary) {
    HookExit();
    // A file this process may not write stays as it is, as when it was
    // opened for writing in place (the rename would replace it all the same).
    if (access(path, W_OK) != 0 && errno != ENOENT) return -1;
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_settled) {
        errno = ECANCELED;
        return -1;
    }
    *temporary = Platform_ReplaceFileTemporaryName(path, static_cast<long>(getpid()), "XXXXXX");
    int fd = mkstemp(temporary->data());
    if (fd < 0) return -1;
    g_pending.push_back({*temporary, path, stream, writing});
    return fd;
}

// Puts a written temporary file in place (or, with `keep` false, removes it)
// and takes it off the list.  After a settle nothing is renamed any more: the
// temporary file is gone then, and the old file stays.
bool EndPending(const std::string& temporary, const std::string& target, bool keep, int* error) {
    std::lock_guard<std::mutex> hold(g_lock);
    bool ok = keep && !g_settled && rename(temporary.c_str(), target.c_str()) == 0;
    *error = ok ? 0 : (keep && !g_settled ? errno : ECANCELED);
    if (!ok) unlink(temporary.c_str());
    auto it = FindTemporary(temporary);
    if (it != g_pending.end()) g_pending.erase(it);
    g_changed.notify_all();
    return ok;
}

// Flushes the written bytes to the disk and closes the descriptor; false
// with errno's value in *error when any of it fails.
bool SyncAndClose(int fd, bool written, int* error) {
    *error = written ? 0 : errno;
    if (written && fsync(fd) != 0) {
        written = false;
        *error = errno;
    }
    if (close(fd) != 0 && written) {
        written = false;
        *error = errno;
    }
    return written;
}

// A replacement's first half, on the caller's thread: the temporary file is
// made and on the list before anything else happens, so that a forced end
// that comes meanwhile waits for it.  Its descriptor, or -1 with *why set.
int BeginReplace(const char* path, const void* data, int64_t size, mode_t mode, std::string* temporary,
                 std::string* why) {
    if (path == nullptr || path[0] == '\0' || size < 0 || (data == nullptr && size > 0)) {
        if (why != nullptr) *why = "no file name";
        return -1;
    }
    int fd = BeginPending(path, nullptr, true, temporary);
    if (fd < 0) {
        Fail(why, "cannot create a temporary file", errno);
        return -1;
    }
    // Saved files are the player's ordinary files: readable as any file they make.
    fchmod(fd, mode);
    return fd;
}

// The second half: the bytes are written and the file put in place.
bool FinishReplace(int fd, const std::string& temporary, const std::string& path, const void* data, int64_t size,
                   std::string* why) {
    int error = 0;
    bool written = SyncAndClose(fd, WriteAll(fd, static_cast<const uint8_t*>(data), size), &error);
    if (!written) {
        int ignored = 0;
        EndPending(temporary, path, false, &ignored);
        return Fail(why, "cannot write the file", error);
    }
    if (!EndPending(temporary, path, true, &error)) return Fail(why, "cannot replace the file", error);
    return true;
}

}  // namespace

bool Platform_ReplaceFile(const char* path, const void* data, int64_t size, std::string* why) {
    std::string temporary;
    int fd = BeginReplace(path, data, size, PlayerFileMode(), &temporary, why);
    return fd >= 0 && FinishReplace(fd, temporary, path, data, size, why);
}

namespace {

// The background replacement.  The worker fills ok and why and then sets
// done; the caller's thread reads them only after joining it.
struct BackgroundReplace {
    std::thread worker;
    std::atomic<bool> done{false};
    bool resultWaiting = false;  // joined, outcome not yet taken
    std::string path;
    bool ok = true;
    std::string why;
};
BackgroundReplace g_background;

void JoinBackground() {
    if (!g_background.worker.joinable()) return;
    g_background.worker.join();
    g_background.resultWaiting = true;
}

}  // namespace

void Platform_ReplaceFileStart(const char* path, const void* data, int64_t size) {
    HookExit();
    JoinBackground();
    g_background.path = path != nullptr ? path : "";
    g_background.ok = true;
    g_background.why.clear();
    g_background.resultWaiting = false;
    g_background.done = false;
    std::string temporary;
    int fd = BeginReplace(path, data, size, PlayerFileMode(), &temporary, &g_background.why);
    if (fd < 0) {
        g_background.ok = false;
        g_background.done = true;
        g_background.resultWaiting = true;
        return;
    }
    g_background.worker = std::thread([fd, temporary, data, size] {
        g_background.ok = FinishReplace(fd, temporary, g_background.path, data, size, &g_background.why);
        g_background.done = true;
    });
}

void Platform_ReplaceFileWait() { JoinBackground(); }

bool Platform_ReplaceFileTakeResult(std::string* path, bool* ok, std::string* why) {
    if (g_background.worker.joinable() && g_background.done) JoinBackground();
    if (!g_background.resultWaiting) return false;
    g_background.resultWaiting = false;
    if (path != nullptr) *path = g_background.path;
    if (ok != nullptr) *ok = g_background.ok;
    if (why != nullptr) *why = g_background.why;
    return true;
}

// ---- Replacement streams -----------------------------------------------------------

FILE* Platform_ReplaceStreamOpen(const char* path, bool readable) {
    if (path == nullptr || path[0] == '\0') return nullptr;
    mode_t mode = PlayerFileMode();
    std::string temporary;
    int fd = BeginPending(path, nullptr, false, &temporary);
    if (fd < 0) return nullptr;
    fchmod(fd, mode);
    FILE* stream = fdopen(fd, readable ? "w+b" : "wb");
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = FindTemporary(temporary);
    if (stream == nullptr || it == g_pending.end()) {
        if (stream != nullptr) fclose(stream);
        else close(fd);
        unlink(temporary.c_str());
        if (it != g_pending.end()) g_pending.erase(it);
        return nullptr;
    }
    it->stream = stream;
    return stream;
}

namespace {

// Takes a stream's replacement for finishing: its names, marked as being
// written.  False for a stream that is no replacement.
bool TakeStream(FILE* stream, std::string* temporary, std::string* target) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (Pending& pending : g_pending) {
        if (pending.stream != stream) continue;
        pending.stream = nullptr;
        pending.writing = true;
        *temporary = pending.temporary;
        *target = pending.target;
        return true;
    }
    return false;
}

bool CloseStream(FILE* stream, bool keep) {
    if (stream == nullptr) return false;
    std::string temporary;
    std::string target;
    if (!TakeStream(stream, &temporary, &target)) return fclose(stream) == 0;
    // A full disk often shows only when the buffered bytes are flushed.
    bool written = keep && ferror(stream) == 0 && fflush(stream) == 0 && fsync(fileno(stream)) == 0;
    written = fclose(stream) == 0 && written;
    int error = 0;
    return EndPending(temporary, target, written, &error);
}

// The program's exit: the background replacement is waited for (a
// std::thread still joinable at exit ends the program, and the file must be
// in place), and the streams still open are put in place.
void FinishAtExit() {
    JoinBackground();
    std::vector<FILE*> open;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (const Pending& pending : g_pending)
            if (pending.stream != nullptr) open.push_back(pending.stream);
    }
    for (FILE* stream : open) CloseStream(stream, true);
}

}  // namespace

bool Platform_ReplaceStreamClose(FILE* stream) { return CloseStream(stream, true); }

void Platform_ReplaceStreamDiscard(FILE* stream) { CloseStream(stream, false); }

// ---- Ends that cannot wait -------------------------------------------------------------

void Platform_ReplaceFileSettle(int64_t waitMilliseconds) {
    std::unique_lock<std::mutex> hold(g_lock);
    auto busy = [] {
        for (const Pending& pending : g_pending)
            if (pending.writing) return true;
        return false;
    };
    g_changed.wait_for(hold, std::chrono::milliseconds(waitMilliseconds > 0 ? waitMilliseconds : 0),
                       [&] { return !busy(); });
    g_settled = true;
    for (const Pending& pending : g_pending) unlink(pending.temporary.c_str());
}

// ---- Leftovers --------------------------------------------------------------------------

std::string Platform_ReplaceFileTemporaryName(const char* path, long pid, const char* suffix) {
    std::string name = path != nullptr ? path : "";
    size_t slash = name.find_last_of('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (name.size() - base > kKeptNameLength) name.resize(base + kKeptNameLength);
    return name + kTemporaryMark + std::to_string(pid) + "-" + suffix;
}

namespace {

// The process id in a temporary file's name, or 0 when the name is no
// temporary file's: "<anything>.quillmark-<digits>-<six letters or digits>".
long TemporaryOwner(const char* name) {
    const char* mark = nullptr;
    for (const char* found = strstr(name, kTemporaryMark); found != nullptr; found = strstr(found + 1, kTemporaryMark))
        mark = found;
    if (mark == nullptr) return 0;
    const char* p = mark + sizeof kTemporaryMark - 1;
    long pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && p - digits < 10) pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p != '-') return 0;
    ++p;
    size_t suffix = 0;
    for (; p[suffix] != '\0'; ++suffix)
        if (!isalnum(static_cast<unsigned char>(p[suffix]))) return 0;
    return suffix == kSuffixLength ? pid : 0;
}

bool ProcessRuns(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

void RemoveLeftoversIn(int folder, int depth) {
    DIR* dir = fdopendir(folder);
    if (dir == nullptr) {
        close(folder);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        struct stat info;
        if (fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (depth <= 0) continue;
            int below = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (below >= 0) RemoveLeftoversIn(below, depth - 1);
            continue;
        }
        long owner = S_ISREG(info.st_mode) ? TemporaryOwner(name) : 0;
        if (owner > 0 && owner != static_cast<long>(getpid()) && !ProcessRuns(owner)) unlinkat(dirfd(dir), name, 0);
    }
    closedir(dir);
}

}  // namespace

bool Platform_IsReplaceTemporaryName(const char* name) { return name != nullptr && TemporaryOwner(name) > 0; }

void Platform_ReplaceFileRemoveLeftovers(const char* folder) {
    if (folder == nullptr || folder[0] == '\0') return;
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) RemoveLeftoversIn(fd, kLeftoverDepth);
}
