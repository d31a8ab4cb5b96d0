#pragma once
// The VM instructions that change who runs and what runs: call (built-ins,
// scripts, extension functions), ret and exit out of a called script, and
// pushenv / popenv, the with-statement over self, other, all, an object's
// instances or one instance.
//
// Each handler gets the stack pointer and returns the new one; handlers that
// switch code (a script call, a return) leave the pc to continue at in
// state->pc, the others leave it alone.
#include <cstdint>

class CCode;
struct VMState;

// Where the VM finds a script's code by index (id - 100000).  The script
// table installs its lookup; until then no script has code.
using ScriptCodeSource = CCode* (*)(int32_t index);
void VM_SetScriptCodeSource(ScriptCodeSource source);

// The code of script `index` (id - 100000), or null.
extern ScriptCodeSource g_VMScriptSource;
inline CCode* VM_ScriptCode(int32_t index) { return g_VMScriptSource != nullptr ? g_VMScriptSource(index) : nullptr; }
// What a script call does to open its frame and switch the state to the
// script (DoCall's path for scripts), and what a return does to the
// argument slots (vm_frame.h has the translated loop's fast forms).
uint8_t* VM_EnterScript(const CCode* script, uint8_t* sp, int32_t n, int32_t nextPc, VMState* state);
struct VMFrame;
void VM_RestoreArguments(VMFrame* frame);

// call: nextPc is the offset after the call instruction (the return pc).
uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, int32_t nextPc, VMState* state);
// ret with the top value of type t1, at depth > 0.
uint8_t* VM_ReturnFromFrame(uint8_t t1, uint8_t* sp, VMState* state);
// exit, or the code running out, at depth > 0: the caller receives real 0.
uint8_t* VM_ExitFrame(uint8_t* sp, VMState* state);
// Turns the top value of type t1 into a ScriptValue in place; returns the new sp.
uint8_t* VM_ToValue(uint8_t t1, uint8_t* sp);

// After a silenced error: closes the frames the run left open, innermost
// first, as their returns would (locals levels, argument slots and count).
void VM_AbandonFrames(VMState* state);

// pushenv: *skip is set when the body must be skipped (branch taken).
uint8_t* VM_PushEnv(uint8_t* sp, VMState* state, bool* skip);
// popenv: *again is set when the body runs once more (branch taken).
uint8_t* VM_PopEnv(uint8_t types, uint8_t* sp, VMState* state, bool* again);
// Frees the instance lists of environments opened at `depth` or deeper that
// are still open (a return or exit out of a with-body abandons them).
void VM_FreeEnvLists(VMState* state, int32_t depth);
