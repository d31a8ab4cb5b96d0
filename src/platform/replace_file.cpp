#include "platform/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

bool Platform_ReplaceFile(const char* path, const void* data, int64_t size, std::string* why) {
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
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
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
