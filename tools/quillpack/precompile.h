#pragma once
// The code store that writes precompiled code: every piece of code is
// compiled with the runtime's own compiler, the code word of its holder gets
// its code index, and the CODE, VARI and FUNC chunks carry the VM code and
// the names it uses.
//
// Inside the written code every variable and function operand holds the byte
// distance to the next occurrence of the same name (a chain the runtime's
// linker follows), and every string operand holds a STRG index.  A VARI or
// FUNC record's first occurrence is a file offset into CODE, which is only
// known once the whole file is laid out: the store writes it relative to
// CODE's data, and Precompile_FixOffsets adds CODE's place afterwards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_store.h"
#include "project.h"

namespace quillpack {

// A store for this project: its scripts are the names calls can reach
// besides the runtime's built-ins.
std::unique_ptr<CodeStore> MakePrecompiledCodeStore(const Project& project);

// Turns the first-occurrence fields of VARI and FUNC into file offsets in
// the finished file.  False (with the reason) when the file lacks CODE.
bool Precompile_FixOffsets(std::vector<uint8_t>* file, std::string* error);

// Writes the debug file beside the game file (GAME.zzdebug for GAME.win):
// for each code entry of the store made last, its source text (SCPT) and the
// compiler's pairs of code and source positions (DBGI).  False (with the
// reason) when it cannot be written.
bool Precompile_WriteDebugFile(const char* gamePath, std::string* error);

}  // namespace quillpack
