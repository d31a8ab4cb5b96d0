#pragma once
// Writes a project as a game data file: GEN8, OPTN, SCPT, OBJT, ROOM, then
// whatever the code store adds, then STRG (see tools/README.md for layouts).
#include <cstdint>
#include <string>
#include <vector>

#include "code_store.h"
#include "project.h"

namespace quillpack {

// False (with the reason) when the file cannot be made.
bool WriteGame(const Project& project, CodeStore& code, std::vector<uint8_t>* file, std::string* error);

}  // namespace quillpack
