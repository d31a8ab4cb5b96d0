#pragma once
// Listing a folder and reading what a file's Windows-style attribute bits
// would be, for the file searches and file_attributes.  Linux has no such
// bits; they are made from what the file system does know.
#include <cstdint>
#include <string>
#include <vector>

enum : int32_t {
    kFileAttrReadOnly = 0x01,   // the owner's write bit is clear
    kFileAttrHidden = 0x02,     // its name starts with "."
    kFileAttrSystem = 0x04,     // never set here
    kFileAttrVolumeId = 0x08,   // never set here
    kFileAttrDirectory = 0x10,
    kFileAttrArchive = 0x20,    // every regular file
    // The bits that searches and file_attributes keep (the volume bit is never one).
    kFileAttrMask = 0x37,
};

struct DirectoryEntry {
    std::string name;
    int32_t attributes;
};

// The entries of a folder ("." and ".." and the temporary files of files
// being rewritten left out), sorted by name (bytes);
// empty when the folder cannot be read.
std::vector<DirectoryEntry> Platform_ListDirectory(const char* path);
// The attribute bits of a path (links followed); -1 when it does not exist.
int32_t Platform_FileAttributes(const char* path);
