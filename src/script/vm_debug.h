#pragma once
// The VM's diagnostics: the disassembler, the per-instruction trace and the
// break points given with "-bp".  The dispatch loop looks at them only while
// one is on (VMState::watching), so that they cost nothing otherwise.
#include <cstdint>

#include "foundation/console.h"
#include "script/script_value.h"

class VMBuffer;
struct VMState;

constexpr int32_t kVMMaxBreakpoints = 10;
// Stack bytes in use beyond which the per-instruction trace switches on
// (twice the 32-bit figure, as for the other stack limits).
constexpr int32_t kVMTraceThreshold = 2 * 131072;

// Writes the instruction at pc as one line; returns the next instruction's pc.
int32_t VM_Disassemble(const uint8_t* code, int32_t pc, tagIConsole* console);
// Every instruction of a buffer from offset 0.
void VM_DisassembleAll(const VMBuffer* code, tagIConsole* console);

// Break points: name (copied) and 0-based line.  Ten at most; more are ignored.
void VM_AddBreakpoint(const char* name, int32_t line);
void VM_ClearBreakpoints();
int32_t VM_BreakpointCount();
// Break points that matched so far (with or without a debugger attached).
int32_t VM_BreakpointHits();

// The per-instruction trace (off at start; the stack's use switches it on).
void VM_SetInstructionTrace(bool on);
bool VM_InstructionTrace();

// Whether the loop must stop before each instruction, for the state.
bool VM_Watching();
// Before each instruction while watching: the trace lines and break points.
void VM_Watch(const VMState* state, const uint8_t* sp, int32_t pc);
// The traced variable accesses (only while the per-instruction trace is on).
void VM_TraceRead(int32_t target, int32_t id, int32_t index, const ScriptValue* value);
void VM_TraceWrite(int32_t id, const ScriptValue* value);
