#pragma once
// The VM instruction format: one table for the code generator, the dispatch
// loop, code linking and the disassembler.
//
// Code is a byte array of little-endian 32-bit words.  An instruction is one
// word, followed by an operand of 4 or 8 bytes when opcode bit 6 is set:
//
//   31      24 23  20 19  16 15               0
//  +----------+------+------+------------------+
//  |  opcode  |  T2  |  T1  |    immediate     |   T1: top operand / source /
//  +----------+------+------+------------------+       pushed constant
//  |  opcode  |   signed 24-bit branch offset  |   T2: deeper operand / destination
//  +----------+--------------------------------+   (branch form: opcode bit 5)
//
// Opcode bits: 0x40 an operand follows (its size from T1, VM_TypeSize);
// 0x20 bits 0-23 are a branch offset in words, relative to the branch word;
// 0x80 without 0x20: only T1 matters; neither: T1 and T2 both matter.
//
// This is an external format (game data files carry it precompiled): every
// number here is fixed, never renumber.
#include <array>
#include <cstdint>

// Type codes of the T1 and T2 fields.
enum VMType : uint8_t {
    VT_DOUBLE = 0,
    VT_FLOAT = 1,  // defined, never produced; the VM rejects it
    VT_INT = 2,
    VT_LONG = 3,
    VT_BOOL = 4,
    VT_VAR = 5,     // a whole ScriptValue
    VT_STRING = 6,  // an owned NUL-terminated text
    VT_INLINE = 15,  // no operand: the value is the immediate (pushed as an int32)
};

// How an opcode's bits 0-23 are read (what the disassembler prints).
enum VMOperandForm : uint8_t {
    FORM_TYPES2,  // T1 and T2 (arithmetic, comparison, conversion, pop)
    FORM_TYPES1,  // T1 only (push, dup, ret, exit, popz, call)
    FORM_BRANCH,  // a signed 24-bit word offset
};

// What an instruction does to the stack, for the generator's type stack.
enum VMStackEffect : uint8_t {
    EFFECT_NONE,     // nothing
    EFFECT_BINARY,   // pops right and left, pushes the result
    EFFECT_COMPARE,  // pops right and left, pushes a boolean
    EFFECT_UNARY,    // changes the top value in place
    EFFECT_CONVERT,  // pops a T1 value, pushes a T2 value
    EFFECT_STORE,    // pops a value (and a reference's target and index)
    EFFECT_PUSH,     // pushes one T1 value (a variable: pops its target and index first)
    EFFECT_DUP,      // pushes copies of the top immediate + 1 values
    EFFECT_DROP,     // pops one T1 value
    EFFECT_JUMP,     // branches
    EFFECT_TEST,     // pops a boolean, may branch
    EFFECT_ENV,      // with-environment words (pushenv pops an int32 target)
    EFFECT_CALL,     // pops immediate arguments, pushes a ScriptValue
    EFFECT_LEAVE,    // ends the current code or script
};

// X(enumerator, code, mnemonic, operand form, stack effect)
#define VM_OPCODE_TABLE(X)                            \
    X(OP_CONV, 3, "conv", FORM_TYPES2, EFFECT_CONVERT) \
    X(OP_MUL, 4, "mul", FORM_TYPES2, EFFECT_BINARY)    \
    X(OP_DIV, 5, "div", FORM_TYPES2, EFFECT_BINARY)    \
    X(OP_REM, 6, "rem", FORM_TYPES2, EFFECT_BINARY)    \
    X(OP_MOD, 7, "mod", FORM_TYPES2, EFFECT_BINARY)    \
    X(OP_ADD, 8, "add", FORM_TYPES2, EFFECT_BINARY)    \
    X(OP_SUB, 9, "sub", FORM_TYPES2, EFFECT_BINARY)    \
    X(OP_AND, 10, "and", FORM_TYPES2, EFFECT_BINARY)   \
    X(OP_OR, 11, "or", FORM_TYPES2, EFFECT_BINARY)     \
    X(OP_XOR, 12, "xor", FORM_TYPES2, EFFECT_BINARY)   \
    X(OP_NEG, 13, "neg", FORM_TYPES2, EFFECT_UNARY)    \
    X(OP_NOT, 14, "not", FORM_TYPES2, EFFECT_UNARY)    \
    X(OP_SHL, 15, "shl", FORM_TYPES2, EFFECT_BINARY)   \
    X(OP_SHR, 16, "shr", FORM_TYPES2, EFFECT_BINARY)   \
    X(OP_SLT, 17, "slt", FORM_TYPES2, EFFECT_COMPARE)  \
    X(OP_SLE, 18, "sle", FORM_TYPES2, EFFECT_COMPARE)  \
    X(OP_SEQ, 19, "seq", FORM_TYPES2, EFFECT_COMPARE)  \
    X(OP_SNE, 20, "sne", FORM_TYPES2, EFFECT_COMPARE)  \
    X(OP_SGE, 21, "sge", FORM_TYPES2, EFFECT_COMPARE)  \
    X(OP_SGT, 22, "sgt", FORM_TYPES2, EFFECT_COMPARE)  \
    X(OP_POP, 65, "pop", FORM_TYPES2, EFFECT_STORE)    \
    X(OP_DUP, 130, "dup", FORM_TYPES1, EFFECT_DUP)     \
    X(OP_RET, 157, "ret", FORM_TYPES1, EFFECT_LEAVE)   \
    X(OP_EXIT, 158, "exit", FORM_TYPES1, EFFECT_LEAVE) \
    X(OP_POPZ, 159, "popz", FORM_TYPES1, EFFECT_DROP)  \
    X(OP_B, 183, "b", FORM_BRANCH, EFFECT_JUMP)        \
    X(OP_BT, 184, "bt", FORM_BRANCH, EFFECT_TEST)      \
    X(OP_BF, 185, "bf", FORM_BRANCH, EFFECT_TEST)      \
    X(OP_PUSHENV, 187, "pushenv", FORM_BRANCH, EFFECT_ENV) \
    X(OP_POPENV, 188, "popenv", FORM_BRANCH, EFFECT_ENV)   \
    X(OP_PUSH, 192, "push", FORM_TYPES1, EFFECT_PUSH)  \
    X(OP_CALL, 218, "call", FORM_TYPES1, EFFECT_CALL)  \
    X(OP_BREAK, 255, "break", FORM_BRANCH, EFFECT_NONE)

enum VMOpcode : uint8_t {
#define VM_OPCODE_ENUM(name, code, mnemonic, form, effect) name = code,
    VM_OPCODE_TABLE(VM_OPCODE_ENUM)
#undef VM_OPCODE_ENUM
};

struct VMOpcodeInfo {
    const char* mnemonic;  // null for an unknown code (no operation)
    VMOperandForm form;
    VMStackEffect effect;
};

constexpr std::array<VMOpcodeInfo, 256> VM_BuildOpcodeInfo() {
    std::array<VMOpcodeInfo, 256> table{};
    for (auto& info : table) info = VMOpcodeInfo{nullptr, FORM_TYPES2, EFFECT_NONE};
#define VM_OPCODE_ROW(name, code, mnemonic, form, effect) table[code] = VMOpcodeInfo{mnemonic, form, effect};
    VM_OPCODE_TABLE(VM_OPCODE_ROW)
#undef VM_OPCODE_ROW
    return table;
}
// The table by opcode byte: every code not in VM_OPCODE_TABLE has a null
// mnemonic and is no operation.
inline constexpr std::array<VMOpcodeInfo, 256> kVMOpcodeInfo = VM_BuildOpcodeInfo();

// Opcode bits.
constexpr uint8_t kOpHasOperand = 0x40;
constexpr uint8_t kOpIsBranch = 0x20;
constexpr uint8_t kOpOneType = 0x80;

// The form each opcode's bits imply must match the table (checked once, at compile time).
constexpr VMOperandForm VM_FormOfBits(uint8_t code) {
    return (code & kOpIsBranch) ? FORM_BRANCH : (code & kOpOneType) ? FORM_TYPES1 : FORM_TYPES2;
}
#define VM_OPCODE_CHECK(name, code, mnemonic, form, effect) \
    static_assert(VM_FormOfBits(code) == form, "opcode bits disagree with the form of " mnemonic);
VM_OPCODE_TABLE(VM_OPCODE_CHECK)
#undef VM_OPCODE_CHECK

// popenv's types byte: 0x00 steps the environment, 0xf0 unwinds it after a break.
constexpr uint8_t kPopEnvStep = 0x00;
constexpr uint8_t kPopEnvUnwind = 0xf0;

// ---- the variable reference (operand of push.v and pop) ----------------

constexpr uint32_t kVarRefIdMask = 0x1FFFFFFF;         // bits 0-28: the variable id
constexpr uint32_t kVarRefImmediateTarget = 1u << 29;  // the target is the word's immediate
constexpr uint32_t kVarRefInstanceBase = 1u << 30;     // add 100000 to that target
constexpr uint32_t kVarRefNoIndex = 1u << 31;          // no array index on the stack
constexpr int32_t kVarRefInstanceOffset = 100000;

// ---- building and reading words ------------------------------------------

constexpr uint32_t VM_Word(uint8_t opcode, uint8_t t1, uint8_t t2, int32_t immediate) {
    return (uint32_t(opcode) << 24) | (uint32_t(t2 & 15) << 20) | (uint32_t(t1 & 15) << 16) |
           (uint32_t(immediate) & 0xFFFF);
}
constexpr uint32_t VM_BranchWord(uint8_t opcode, int32_t offsetWords) {
    return (uint32_t(opcode) << 24) | (uint32_t(offsetWords) & 0xFFFFFF);
}
constexpr uint8_t VM_Opcode(uint32_t word) { return uint8_t(word >> 24); }
constexpr uint8_t VM_T1(uint32_t word) { return uint8_t((word >> 16) & 15); }
constexpr uint8_t VM_T2(uint32_t word) { return uint8_t((word >> 20) & 15); }
constexpr int32_t VM_Immediate(uint32_t word) { return int16_t(uint16_t(word & 0xFFFF)); }
// The signed 24-bit branch offset, in words.
constexpr int32_t VM_BranchOffset(uint32_t word) {
    return int32_t(word << 8) >> 8;
}

// Bytes of the operand that follows a word whose opcode has bit 6 set, by
// type code (a table: the dispatch loop reads it for every such word).
inline constexpr int8_t kVMOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t VM_TypeSize(uint8_t type) { return kVMOperandSize[type & 15]; }

// A value's size on the stack of the 32-bit machine that defined the format.
// The code generator derives result types from these sizes (the larger
// operand wins), so they stay as they were whatever the slots are here.
constexpr int32_t VM_StackSize32(uint8_t type) {
    switch (type) {
    case VT_DOUBLE:
    case VT_LONG: return 8;
    case VT_FLOAT:
    case VT_INT:
    case VT_BOOL:
    case VT_STRING: return 4;
    case VT_VAR: return 16;
    default: return 0;
    }
}

// The type of an arithmetic or bitwise instruction's result, from the types
// of its left (deeper) and right (top) operands: the larger operand by its
// 32-bit size wins, a number times a string repeats the string, and an
// int64 (a whole constant beyond 32 bits) with no variable gives a double,
// since it computes as a real (its fraction must survive: 4000000001 / 2).
// The generator types its code by it; the VM leaves exactly such a slot or
// stops with an error, which is what lets the verifier rely on it.
constexpr uint8_t VM_BinaryResultType(uint8_t op, uint8_t left, uint8_t right) {
    if (op == OP_MUL && right == VT_STRING && left != VT_VAR) return VT_STRING;
    uint8_t larger = VM_StackSize32(right) > VM_StackSize32(left) ? right : left;
    return larger == VT_LONG ? uint8_t(VT_DOUBLE) : larger;
}

// The mnemonic, "unknown" for any other code.
const char* VM_OpcodeName(uint8_t opcode);
// ".d", ".f", ".i", ".l", ".b", ".v", ".s", ".e", or "".
const char* VM_TypeSuffix(uint8_t type);
// Byte offset of the instruction after the one at pc (word plus operand).
int32_t VM_NextInstruction(const uint8_t* code, int32_t pc);
