#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

bool Platform_MapFile(const char* path, size_t maxSize, MappedFile* out) {
    *out = {};
    if (path == nullptr || path[0] == '\0') return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        static_cast<uint64_t>(info.st_size) > maxSize) {
        close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    close(fd);  // the mapping keeps the file
    if (bytes == MAP_FAILED) return false;
    // The whole file is about to be read (much of it by several threads at
    // once): start reading it in now rather than page by page.
    madvise(bytes, size, MADV_WILLNEED);
    out->bytes = static_cast<uint8_t*>(bytes);
    out->size = size;
    return true;
}

void Platform_UnmapFile(MappedFile* file) {
    if (file->bytes != nullptr) munmap(file->bytes, file->size);
    *file = {};
}
