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
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "code_store.h"
#include "project.h"

namespace quillpack {

// One piece of code compiled: its unit name as the compiler made it, its VM
// code and its pairs of code and source positions.
struct CompiledUnit {
    std::string name;
    std::vector<uint8_t> code;
    std::vector<uint8_t> pairs;
    const std::string* source = nullptr;  // the text compiled (the project's own)
};
// Compiled pieces by unit name.
using CompiledCode = std::unordered_map<std::string, CompiledUnit>;

// The runtime's compiler set up for one project while the object lives: the
// built-ins, the project's scripts and extension functions as the names
// calls can reach, its resources and constants as the names code can use.
// One at a time.
class ProjectCompiler {
public:
    explicit ProjectCompiler(const Project& project);
    ~ProjectCompiler();
    ProjectCompiler(const ProjectCompiler&) = delete;
    ProjectCompiler& operator=(const ProjectCompiler&) = delete;
    // Compiles `text` as the unit `unit`; false with the error ("line N:
    // message") when it does not compile.
    bool Compile(const std::string& text, const std::string& unit, CompiledUnit* out, std::string* error);
};

// A store for the project the compiler was set up for; `compiled` holds
// the pieces compiled already (CheckCode), the store compiles any other.
std::unique_ptr<CodeStore> MakePrecompiledCodeStore(ProjectCompiler& compiler, CompiledCode compiled);

// Turns the first-occurrence fields of VARI and FUNC into file offsets in
// the finished file.  False (with the reason) when the file lacks CODE.
bool Precompile_FixOffsets(std::vector<uint8_t>* file, std::string* error);

// Writes the debug file beside the game file (GAME.zzdebug for GAME.win):
// for each code entry of the store made last, its source text (SCPT) and the
// compiler's pairs of code and source positions (DBGI).  False (with the
// reason) when it cannot be written.
bool Precompile_WriteDebugFile(const char* gamePath, std::string* error);

}  // namespace quillpack
