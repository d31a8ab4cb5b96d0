#pragma once
// Sounds of the project: the SOND chunk (one entry per sound) and the AUDO
// chunk (each sound's file embedded as it lies on disk).
#include <json-c/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "json_read.h"

namespace quillpack {

class WadWriter;

struct SoundDef {
    std::string name;
    std::string file;  // as given; the entry keeps its file-name part
    int32_t kind = 0;  // 0 normal, 1 background music, 2 3-D, 3 multimedia
    float volume = 1.0f;
    float pan = 0.0f;
    bool preload = true;
    int32_t effects = 0;
    std::string path;  // JSON path, for reporting
    std::vector<uint8_t> bytes;
};

std::vector<SoundDef> ReadSounds(json_object* root, Diagnostics& diag);
// Reads every sound's file; `baseDir` is the folder of the description.
void LoadSounds(const std::string& baseDir, std::vector<SoundDef>* sounds, Diagnostics& diag);
// SOND and AUDO, only when there are sounds.
void WriteSoundChunks(WadWriter& wad, const std::vector<SoundDef>& sounds);

}  // namespace quillpack
