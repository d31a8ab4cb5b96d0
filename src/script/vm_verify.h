#pragma once
// The check every code buffer passes before the VM may run it, whether the
// compiler made it or it came precompiled in a game file.  The dispatch loop
// reads each stack slot as the instruction's type says (a string slot as a
// pointer, a variable slot as a whole ScriptValue, an environment as saved
// instances), so code whose types disagree with what is on the stack would
// read memory as the wrong thing.  The verifier follows every path through
// the buffer with a stack of value classes and refuses:
//   - unknown opcodes, types the VM has no slot for, operands cut off by the
//     end of the code, string-constant indices outside the table, calls with
//     a bad argument count or a built-in that does not exist;
//   - branches outside the code or into the middle of an instruction;
//   - an instruction whose operands are not on the stack as it says (too
//     few values, or a value of another class: number, string, variable,
//     environment), and paths that meet with different stacks;
//   - environments not opened and closed in pairs, and code that ends with
//     anything but nothing or a variable on the stack (the result).
// What it accepts, the loop can run without checking types or depths.
#include <cstddef>
#include <cstdint>

// Largest stack, in values, that verified code may build.
constexpr int32_t kVMVerifyMaxDepth = 4096;

// True when the buffer may run; otherwise false with the reason (the
// instruction's offset and what is wrong) written to `error`.
bool VM_Verify(const uint8_t* code, int32_t size, char* error, size_t errorSize);
// The classes of stack values the verifier tells apart.
constexpr uint8_t kVMClassNumber = 0;  // one 8-byte slot, nothing owned
constexpr uint8_t kVMClassString = 1;  // an owned text
constexpr uint8_t kVMClassValue = 2;   // a ScriptValue
constexpr uint8_t kVMClassEnv = 3;     // a with-environment (saved self, other and its instances)
// Called for each instruction the code can reach, with the stack as it
// holds before the instruction, bottom first (and for the end of the code,
// pc = size, when the code can run off its end).
using VMVerifyVisitor = void (*)(void* context, int32_t pc, const uint8_t* classes, int32_t depth);

// VM_Verify, and the most bytes the value stack holds at the start of any
// instruction of the code (what a run must have room for below its sp).
// `visit`, when given, sees the stack at each instruction the code can reach.
bool VM_VerifyDepth(const uint8_t* code, int32_t size, char* error, size_t errorSize, int32_t* maxBytes,
                    VMVerifyVisitor visit = nullptr, void* context = nullptr);
