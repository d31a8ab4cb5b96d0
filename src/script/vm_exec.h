#pragma once
// Running VM code: one unit's code words for a self and an other instance,
// its value left in a result.  Script calls made by the code run inside the
// same run as frames on its value stack; built-ins that run code again start
// a nested run.
#include <cstdint>

#include "script/script_value.h"

class CInstance;
class VMBuffer;

// Runs code.  result may be null; otherwise it must be a valid value: it is
// released and receives the value that the code leaves (a return, or an
// expression unit's value), and stays untouched when the code leaves none or
// ends through exit.  debug and source name lines in error reports.
void VM_Execute(const char* name, CInstance* self, CInstance* other, const VMBuffer* code, ScriptValue* result,
                const VMBuffer* debug, const char* source);

// True when the last VM_Execute ended through a silenced error (watch
// evaluation); cleared by every VM_Execute at depth 0 of the run nesting.
bool VM_ExecutionFailed();

// argument_count: the argument count of the running script.
int32_t VM_ArgumentCount();
void VM_SetArgumentCount(int32_t count);

// The "-trace" option: "script = ", "func call = " and "script call = " lines.
void VM_SetTrace(bool trace);

// Branch instructions executed by all runs (the message pump runs every 4096).
uint32_t VM_BranchCount();
// Ends every run (as an error) once this many more branches have been taken,
// counted every 4096; 0 for no limit.  Tools that run generated code set it
// with silenced errors; a game never does.
void VM_SetBranchBudget(uint64_t branches);
