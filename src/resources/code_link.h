#pragma once
// Code linking: a game data file may carry its QSL already compiled to VM
// code (CODE).  Such code names variables, functions and strings only by
// placeholders; VARI, FUNC and STRG bind them to this runtime's ids, in
// place, before any code runs.
//
// VARI and FUNC are runs of 12-byte records {name, occurrence count, first
// occurrence}.  An occurrence is the file offset of an instruction word whose
// operand (the next word) holds, before linking, the byte distance to the
// next occurrence of the same name:
//   VARI: the low 29 bits, signed; the top 3 bits belong to the instruction
//         and are kept.
//   FUNC: the whole word.
// Linking writes the id over the distance, so it must run exactly once per
// block: the passes remember that they did it.
//
// globalvar declarations leave no code; a VARI record whose occurrence count
// is kGlobalVarRecordCount carries one instead: it names a variable that the
// game's code declares global, and has no occurrences (a count below 1 means
// none, so a reader that knows no declarations only resolves the name).
//
// An unknown name ends the program at once (a fatal report, exit code 1).
// A chain that leaves the code, a record that does not fit, or a string
// index outside STRG is a damaged file (Wad_Fail).
#include <cstdint>

#include "resources/game_file.h"

class CCode;

// The exit code of a load that names something this runtime does not know.
constexpr int kLinkFailureExitCode = 1;
// The buffer that the unknown-name message is formatted into.
constexpr int kLinkMessageSize = 1024;
// The occurrence count of a VARI record that declares its name global.
constexpr int32_t kGlobalVarRecordCount = -1;

// Pass 1, CODE: checks every entry (its name and its code lie inside the
// chunk) and forgets any earlier linking.
bool Code_Load(const WadChunk& chunk);
// Pass 1, VARI: links every variable occurrence and notes the declared globals.
bool VARI_Load(const WadChunk& chunk);
// Declares the globals that VARI named, as compiling the game's globalvar
// declarations does; after the globals are made (Variable_Init empties the
// flags), before any code runs.
void Code_DeclareLinkedGlobals();
// Pass 2, FUNC: links every function occurrence (the built-ins, scripts and
// extension functions are known by then).
bool FUNC_Load(const WadChunk& chunk);
// Pass 2, CODE: the string operands of every entry become string-constant
// indices of the VM (a 32-bit operand cannot hold a 64-bit address).
bool Code_RelocateChunk(const WadChunk& chunk);
// One entry of the above; false for a string index that STRG does not hold.
bool Code_PatchStringOperands(uint32_t entryOffset);

// Number of entries of the code table (0 when the game carries source).
int32_t Code_EntryCount();
// The code unit of code index `index`: the entry's VM code and name, with
// the debug file's source text and pairs when there are some.  Null for an
// index outside the table or an empty slot.
CCode* Code_FromIndex(int32_t index, bool expression);

// Once every chunk is read (strings patched, variables and functions
// linked): every code entry must pass the VM's verifier, or the load fails
// naming the entry and what is wrong with it.
bool Code_VerifyEntries();

// The name behind a link failure goes here before the program ends; tests
// replace the ending (null restores exit(kLinkFailureExitCode)).
using LinkFailureEnd = void (*)(const char* message);
void Code_SetLinkFailureEnd(LinkFailureEnd end);
