#pragma once
// A whole regular file mapped into memory, private to this process: reading
// it costs no copy (pages come from the file cache as they are touched, on
// whichever thread touches them), and writes to the mapping stay in this
// process and never reach the file.
#include <cstddef>
#include <cstdint>

struct MappedFile {
    uint8_t* bytes = nullptr;
    size_t size = 0;
};

// Maps the regular file at `path` (not a folder or device); false, with
// nothing mapped, when it cannot (missing, empty, larger than `maxSize`).
bool Platform_MapFile(const char* path, size_t maxSize, MappedFile* out);
void Platform_UnmapFile(MappedFile* file);
