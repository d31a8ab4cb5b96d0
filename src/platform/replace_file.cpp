#include "platform/replace_file.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace {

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

bool ReplaceFileWithMode(const char* path, const void* data, int64_t size, mode_t mode, std::string* why) {
    if (path == nullptr || path[0] == '\0' || size < 0 || (data == nullptr && size > 0)) {
        if (why != nullptr) *why = "no file name";
        return false;
    }
    // mkstemp makes the file itself (O_EXCL, mode 0600): nothing planted at
    // a guessed name can be written through.
    std::string temporary = std::string(path) + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return Fail(why, "cannot create a temporary file", errno);
    // Saved files are the player's ordinary files: readable as any file they make.
    fchmod(fd, mode);
    bool written = WriteAll(fd, static_cast<const uint8_t*>(data), size);
    int error = errno;
    if (written && fsync(fd) != 0) {
        written = false;
        error = errno;
    }
    if (close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        return Fail(why, "cannot write the file", error);
    }
    if (rename(temporary.c_str(), path) != 0) {
        error = errno;
        unlink(temporary.c_str());
        return Fail(why, "cannot replace the file", error);
    }
    return true;
}

}  // namespace

bool Platform_ReplaceFile(const char* path, const void* data, int64_t size, std::string* why) {
    return ReplaceFileWithMode(path, data, size, PlayerFileMode(), why);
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

// The program must not end with the worker running (a std::thread still
// joinable at exit ends the program), nor before the file is in place.
void WaitAtExit() { JoinBackground(); }

}  // namespace

void Platform_ReplaceFileStart(const char* path, const void* data, int64_t size) {
    static bool exitHook = (atexit(WaitAtExit), true);
    (void)exitHook;
    JoinBackground();
    g_background.path = path != nullptr ? path : "";
    g_background.ok = true;
    g_background.why.clear();
    g_background.resultWaiting = false;
    g_background.done = false;
    mode_t mode = PlayerFileMode();  // here, on the caller's thread
    g_background.worker = std::thread([data, size, mode] {
        g_background.ok = ReplaceFileWithMode(g_background.path.c_str(), data, size, mode, &g_background.why);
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
