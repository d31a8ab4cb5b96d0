#include "platform/directory_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/replace_file.h"

namespace {

int32_t AttributesOf(const char* path, const char* name) {
    struct stat info;
    if (stat(path, &info) != 0) return -1;
    int32_t bits = 0;
    if (S_ISDIR(info.st_mode)) bits |= kFileAttrDirectory;
    if (S_ISREG(info.st_mode)) bits |= kFileAttrArchive;
    // The owner's write bit, as the file system keeps it: asking whether this
    // process may write would call every file writable for root.
    if ((info.st_mode & S_IWUSR) == 0) bits |= kFileAttrReadOnly;
    if (name[0] == '.') bits |= kFileAttrHidden;
    return bits;
}

const char* BaseName(const char* path) {
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' && p[1] != '\0') base = p + 1;
    }
    return base;
}

}  // namespace

std::vector<DirectoryEntry> Platform_ListDirectory(const char* path) {
    std::vector<DirectoryEntry> entries;
    DIR* dir = opendir(path);
    if (dir == nullptr) return entries;
    std::string folder = path;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        // A file being rewritten is the old one until it is in place.
        if (Platform_IsReplaceTemporaryName(name)) continue;
        int32_t bits = AttributesOf((folder + name).c_str(), name);
        if (bits < 0) continue;  // a dangling link names nothing
        entries.push_back({name, bits});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return entries;
}

int32_t Platform_FileAttributes(const char* path) { return AttributesOf(path, BaseName(path)); }
