/*
 * Turns VM bytecode into readable text and checks break points while a script runs. VM_Disassemble
 * writes one instruction per line and is shared by the whole-buffer listing and by the
 * per-instruction trace in VM_Watch. The break point table, its hit count and the trace flag are
 * file-level state. VM_Watch reads all three before each instruction, and VM_Watching tells the
 * caller whether calling it is needed at all. VM_AddBreakpoint copies break point names into
 * memory-manager blocks, and VM_ClearBreakpoints frees them.
 */
#include "script/vm_debug.h"

#include <cstdio>
#include <cstring>

#include "foundation/memory_manager.h"
#include "platform/debugger.h"
#include "script/fold.h"
#include "script/function_table.h"
#include "script/variables.h"
#include "script/vm_buffer.h"
#include "script/vm_error.h"
#include "script/vm_opcodes.h"
#include "script/vm_state.h"

namespace {

// An entry matches when enabled, line and name all agree; VM_AddBreakpoint always sets enabled to
// 1, and name is a copy this file owns.
struct Breakpoint {
    char* name;
    int32_t line;  // 0-based
    uint8_t enabled;
};

Breakpoint g_breakpoints[kVMMaxBreakpoints];
int32_t g_breakpointCount = 0;
// Counts matches since the last VM_ClearBreakpoints, which resets it to 0.
int32_t g_breakpointHits = 0;
bool g_instructionTrace = false;

// Padding only fills up to these columns; a byte dump that already passes one gets no padding.
constexpr int32_t kBytesColumn = 36;    // where the mnemonic starts
constexpr int32_t kOperandColumn = 46;  // where the operand starts
constexpr int32_t kTopWords = 8;        // stack words shown by the trace

// Keeps only the low 32 bits so that each "%08x" field has a fixed width on 64-bit builds.
uint32_t Low32(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

// Writes the text for the operand bytes at pc + 4, sized by the T1 type. It leaves an empty string
// for opcodes with neither an operand nor a branch.
void Operand(const uint8_t* code, int32_t pc, uint32_t word, char* out, size_t size) {
    uint8_t opcode = VM_Opcode(word);
    const uint8_t* operand = code + pc + 4;
    out[0] = '\0';
    if (opcode & kOpHasOperand) {
        switch (VM_T1(word)) {
        case VT_DOUBLE: {
            double d;
            memcpy(&d, operand, 8);
            snprintf(out, size, "%f", d);
            break;
        }
        case VT_FLOAT: {
            float f;
            memcpy(&f, operand, 4);
            snprintf(out, size, "%f", static_cast<double>(f));
            break;
        }
        case VT_INT: {
            int32_t i;
            memcpy(&i, operand, 4);
            // Only a call whose index lies in [0, kScriptIdBase) is looked up by name; other ints
            // print as numbers.
            const FunctionEntry* entry = opcode == OP_CALL && i >= 0 && i < kScriptIdBase ? Function_Entry(i) : nullptr;
            if (entry != nullptr)
                snprintf(out, size, "%s", entry->name);
            else
                snprintf(out, size, "%d", i);
            break;
        }
        case VT_LONG: {
            long long l;
            memcpy(&l, operand, 8);
            snprintf(out, size, "%lld", l);
            break;
        }
        case VT_BOOL: {
            int32_t b;
            memcpy(&b, operand, 4);
            snprintf(out, size, "%s", b != 0 ? "true" : "false");
            break;
        }
        case VT_VAR: {
            uint32_t reference;
            memcpy(&reference, operand, 4);
            // The flag bits above kVarRefIdMask are dropped, so only the id selects the name.
            snprintf(out, size, "$%s$", Code_Variable_GetName(static_cast<int32_t>(reference & kVarRefIdMask)));
            break;
        }
        case VT_STRING: {
            uint32_t index;
            memcpy(&index, operand, 4);
            const char* text = VM_StringConstant_Get(index);
            snprintf(out, size, "\"%s\"", text != nullptr ? text : "");
            break;
        }
        // An inline value lives in the instruction word itself, so no operand bytes are read.
        case VT_INLINE: snprintf(out, size, "%d", VM_Immediate(word)); break;
        default: break;
        }
    } else if (opcode & kOpIsBranch) {
        // The offset counts words from this pc, so pc 0x10 with offset -2 prints 0x00000008.
        snprintf(out, size, "0x%08x", static_cast<uint32_t>(pc + 4 * VM_BranchOffset(word)));
    }
}

// A string prints quoted, or as null; any other kind prints its real field; each value ends with a
// newline.
void WriteValue(const ScriptValue* value) {
    if (value->kind == VALUE_STRING) {
        if (value->str == nullptr)
            dbg_csol.Output("null");
        else
            dbg_csol.Output("\"%s\"", value->str);
    } else {
        dbg_csol.Output("%f", value->real);
    }
    dbg_csol.Output("\n");
}

}  // namespace

// Returns pc + 4 + operand size, so a word with a double operand yields pc + 12.
int32_t VM_Disassemble(const uint8_t* code, int32_t pc, tagIConsole* console) {
    uint32_t word;
    memcpy(&word, code + pc, sizeof(word));
    uint8_t opcode = VM_Opcode(word);
    int32_t next = pc + 4 + ((opcode & kOpHasOperand) ? VM_TypeSize(VM_T1(word)) : 0);
    char line[512];
    int32_t n = snprintf(line, sizeof line, "%08x : ", static_cast<uint32_t>(pc));
    // The hex dump stops once the line reaches 200 characters, which leaves room in the 512-byte
    // buffer for the padding, name and suffixes.
    for (int32_t at = pc; at < next && n < 200; ++at) n += snprintf(line + n, sizeof line - n, "%02x", code[at]);
    while (n < kBytesColumn) line[n++] = ' ';
    n += snprintf(line + n, sizeof line - n, "%s", VM_OpcodeName(opcode));
    // Branches show no type suffix, one-type opcodes show one, and all others show two.
    if ((opcode & kOpOneType) && !(opcode & kOpIsBranch)) {
        n += snprintf(line + n, sizeof line - n, "%s", VM_TypeSuffix(VM_T1(word)));
    } else if (!(opcode & kOpOneType) && !(opcode & kOpIsBranch)) {
        n += snprintf(line + n, sizeof line - n, "%s%s", VM_TypeSuffix(VM_T1(word)), VM_TypeSuffix(VM_T2(word)));
    }
    while (n < kOperandColumn) line[n++] = ' ';
    // The padding loop writes no terminator, so the line is closed here.
    line[n] = '\0';
    char operand[256];
    Operand(code, pc, word, operand, sizeof operand);
    console->Output("%s%s\n", line, operand);
    return next;
}

void VM_DisassembleAll(const VMBuffer* code, tagIConsole* console) {
    if (code == nullptr) return;
    // Rounds down to whole words, for example 23 bytes to 20, so a trailing partial word is never
    // read.
    int32_t size = code->Size() & ~3;
    for (int32_t pc = 0; pc < size;) {
        // An operand cut off by the end is not read.
        uint32_t word;
        memcpy(&word, code->Data() + pc, sizeof(word));
        if ((VM_Opcode(word) & kOpHasOperand) && pc + 4 + VM_TypeSize(VM_T1(word)) > size) break;
        pc = VM_Disassemble(code->Data(), pc, console);
    }
}

void VM_AddBreakpoint(const char* name, int32_t line) {
    // A full table or a null name drops the request silently.
    if (g_breakpointCount >= kVMMaxBreakpoints || name == nullptr) return;
    size_t length = strlen(name);
    // Copying the name lets the caller's string go away after this call.
    char* copy = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
    memcpy(copy, name, length + 1);
    g_breakpoints[g_breakpointCount++] = Breakpoint{copy, line, 1};
}

void VM_ClearBreakpoints() {
    for (int32_t i = 0; i < g_breakpointCount; ++i) MEM_FREE(g_breakpoints[i].name);
    g_breakpointCount = 0;
    g_breakpointHits = 0;
}

int32_t VM_BreakpointCount() { return g_breakpointCount; }
int32_t VM_BreakpointHits() { return g_breakpointHits; }

void VM_SetInstructionTrace(bool on) { g_instructionTrace = on; }
bool VM_InstructionTrace() { return g_instructionTrace; }

// Uses the same test VM_Watch applies before it looks up the debug table.
bool VM_Watching() { return g_instructionTrace || g_breakpointCount > 0; }

void VM_Watch(const VMState* state, const uint8_t* sp, int32_t pc) {
    const uint32_t* pair = nullptr;
    int32_t line = -1;
    if (g_instructionTrace || g_breakpointCount > 0) {
        pair = VM_DebugFind(state->debug, pc);
        line = VM_SourceLine(pair, state->source);
    }
    const char* name = state->name != nullptr ? state->name : "";
    if (g_instructionTrace) {
        // The bytes from sp up to the stack's top.
        int32_t inUse = static_cast<int32_t>(VM_Top(state) - sp);
        dbg_csol.Output("%08x(%08x) # %s@%d(%08x) : %s\n", Low32(state->self), Low32(state->other), name, line, inUse,
                        VM_SourceLineText(pair, state->source));
        uint32_t words[kTopWords] = {};
        const uint8_t* top = VM_Top(state);
        // Only whole words below top are copied, and the rest print as 0; with 12 bytes in use,
        // words 0 to 2 are filled.
        for (int32_t i = 0; i < kTopWords && sp + 4 * (i + 1) <= top; ++i) memcpy(&words[i], sp + 4 * i, 4);
        dbg_csol.Output("SP=%08x  %08x:%08x:%08x:%08x:%08x:%08x:%08x:%08x\n", Low32(sp), words[0], words[1],
                        words[2], words[3], words[4], words[5], words[6], words[7]);
        VM_Disassemble(state->codeData, pc, &dbg_csol);
    }
    if (line < 0) return;  // no debug table: no break point matches
    for (int32_t i = 0; i < g_breakpointCount; ++i) {
        const Breakpoint& b = g_breakpoints[i];
        // Both lines are 0-based; only the message below adds 1.
        if (!b.enabled || b.line != line || strcmp(b.name, name) != 0) continue;
        // The hit is counted whether or not a debugger breaks.
        ++g_breakpointHits;
        // Without a debugger the program goes on: it says where it stopped.
        if (!Platform_DebugBreak()) dbg_csol.Output("Break point %s@%d\n", name, line + 1);
    }
}

void VM_TraceRead(int32_t target, int32_t id, int32_t index, const ScriptValue* value) {
    dbg_csol.Output("getting variable oind=%d, varind=%d, arrind=%d - global=%08x(%d)(%d)\n", target, id, index,
                    Low32(Variable_Globals()), Variable_IsGlobalVar(id) ? 1 : 0, 16);
    // A target of -5 also gets an OBJECT_GLOBAL line.
    if (target == -5) dbg_csol.Output("OBJECT_GLOBAL\n");
    dbg_csol.Output("%s(%d)(%08x) == ", Code_Variable_GetName(id), id, Low32(value));
    WriteValue(value);
}

// Prints the variable's name, then its value through WriteValue.
void VM_TraceWrite(int32_t id, const ScriptValue* value) {
    dbg_csol.Output("%s == ", Code_Variable_GetName(id));
    WriteValue(value);
}
