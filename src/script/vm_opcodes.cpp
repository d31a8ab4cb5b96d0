/*
 * Maps opcode and type codes to disassembly text via the shared tables, and finds each
 * instruction's byte length.
 */
#include "script/vm_opcodes.h"

#include <cstring>

const char* VM_OpcodeName(uint8_t opcode) {
    const char* name = kVMOpcodeInfo[opcode].mnemonic;
    return name != nullptr ? name : "unknown";
}

const char* VM_TypeSuffix(uint8_t type) {
    static const char* const kSuffix[7] = {".d", ".f", ".i", ".l", ".b", ".v", ".s"};
    if (type < 7) return kSuffix[type];
    // Codes 7 to 14 have no suffix; 15 marks an inline immediate.
    return type == VT_INLINE ? ".e" : "";
}

int32_t VM_NextInstruction(const uint8_t* code, int32_t pc) {
    uint32_t word;
    memcpy(&word, code + pc, sizeof(word));
    int32_t next = pc + 4;
    // Only bit 6 adds an operand: a push.d word (opcode 192, T1 0) at pc 8 ends at 8 + 4 + 8 = 20.
    if (VM_Opcode(word) & kOpHasOperand) next += VM_TypeSize(VM_T1(word));
    return next;
}
