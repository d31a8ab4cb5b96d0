#pragma once
// Extension packages in a project: read from "extensions" and written as the
// EXTN chunk.  The chunk has no place for constants or script text: a
// package's constants join the game's constants, and a script file's
// functions are read by the runtime from that file beside the game.
#include <cstdint>
#include <string>
#include <vector>

#include "json_read.h"
#include "wad_writer.h"

namespace quillpack {

struct ExtensionFunctionDef {
    std::string name, external;
    int32_t id = -1;  // -1: the next free id in project order
    int32_t callKind = 0, returnType = 2;
    int32_t argumentCount = 0;           // -1: any number
    std::vector<int32_t> argumentTypes;  // 1 string, 2 real
};

struct ExtensionFileDef {
    std::string name, init, final;
    int32_t kind = 1;
    std::vector<ExtensionFunctionDef> functions;
};

struct ExtensionDef {
    std::string name, folder;
    std::vector<ExtensionFileDef> files;
};

// Reads "extensions"; each package's constants are appended to `constants`.
std::vector<ExtensionDef> ReadExtensions(json_object* root, std::vector<std::pair<std::string, std::string>>* constants,
                                         Diagnostics& diag);
// The EXTN chunk (nothing when the project has no packages).
void WriteExtensions(WadWriter& wad, const std::vector<ExtensionDef>& extensions);

}  // namespace quillpack
