#include "script/vm_verify.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "script/function_table.h"
#include "script/vm_buffer.h"
#include "script/vm_opcodes.h"
#include "script/vm_state.h"

namespace {

// What a stack slot holds, as far as reading it safely goes: the numeric
// types share one 8-byte slot, a string slot holds an owned pointer, a
// variable slot a whole ScriptValue, and an environment the saved self,
// other and instance cursor that only popenv reads.
enum SlotClass : uint8_t {
    CLASS_NUMBER = kVMClassNumber,
    CLASS_STRING = kVMClassString,
    CLASS_VALUE = kVMClassValue,
    CLASS_ENV = kVMClassEnv,
    CLASS_NONE
};

SlotClass ClassOf(uint8_t type) {
    switch (type) {
    case VT_DOUBLE:
    case VT_INT:
    case VT_LONG:
    case VT_BOOL:
    case VT_INLINE: return CLASS_NUMBER;
    case VT_STRING: return CLASS_STRING;
    case VT_VAR: return CLASS_VALUE;
    default: return CLASS_NONE;  // float (never produced) and the unused codes
    }
}

// A type an instruction may name for a value: one with a slot.
bool IsValueType(uint8_t type) { return type <= VT_STRING && type != VT_FLOAT; }

using Stack = std::vector<uint8_t>;

class Verifier {
public:
    Verifier(const uint8_t* code, int32_t size, char* error, size_t errorSize)
        : m_code(code), m_size(size), m_error(error), m_errorSize(errorSize) {}

    // The most bytes the stack of this machine holds at any instruction.
    int32_t MaxBytes() const { return m_maxBytes; }
    // Hands the stack at every instruction reached to `visit` (during Run).
    void Visit(VMVerifyVisitor visit, void* context) {
        m_visit = visit;
        m_context = context;
    }

    bool Run() {
        if (m_size < 0 || m_size % 4 != 0) return Fail(0, "the code is not a whole number of words");
        if (!MarkBoundaries()) return false;
        m_states.assign(static_cast<size_t>(m_size) / 4 + 1, nullptr);
        if (!Reach(0, Stack(), 0)) return Done(false);
        while (!m_work.empty()) {
            int32_t pc = m_work.back();
            m_work.pop_back();
            if (!Step(pc)) return Done(false);
        }
        return Done(true);
    }

private:
    const uint8_t* m_code;
    int32_t m_size;
    char* m_error;
    size_t m_errorSize;
    std::vector<bool> m_start;     // by word: an instruction starts there
    std::vector<Stack*> m_states;  // by word: the stack on entry, once reached
    std::vector<int32_t> m_work;
    int32_t m_maxBytes = 0;
    VMVerifyVisitor m_visit = nullptr;
    void* m_context = nullptr;

    // Bytes of a stack of classes on this machine: an environment holds the
    // saved self and other and at most three more words (its list form).
    static int32_t BytesOf(const Stack& stack) {
        int32_t bytes = 0;
        for (uint8_t c : stack) bytes += c == CLASS_VALUE ? kVMValueSlot : c == CLASS_ENV ? 5 * kVMSlot : kVMSlot;
        return bytes;
    }

    bool Done(bool ok) {
        for (Stack* state : m_states) delete state;
        m_states.clear();
        return ok;
    }

    bool Fail(int32_t pc, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        if (m_error != nullptr && m_errorSize > 0) {
            int n = snprintf(m_error, m_errorSize, "Instruction malformed at %08x: ", static_cast<unsigned>(pc));
            va_list args;
            va_start(args, format);
            if (n >= 0 && static_cast<size_t>(n) < m_errorSize) vsnprintf(m_error + n, m_errorSize - n, format, args);
            va_end(args);
        }
        return false;
    }

    uint32_t Word(int32_t pc) const {
        uint32_t word;
        memcpy(&word, m_code + pc, 4);
        return word;
    }

    // Bytes of the operand that follows the word at pc.
    static int32_t OperandSize(uint32_t word) {
        return (VM_Opcode(word) & kOpHasOperand) ? VM_TypeSize(VM_T1(word)) : 0;
    }

    // Walks the code once, word by word, noting where instructions start;
    // every opcode must be known and every operand inside the code.
    bool MarkBoundaries() {
        m_start.assign(static_cast<size_t>(m_size) / 4 + 1, false);
        for (int32_t pc = 0; pc < m_size;) {
            uint32_t word = Word(pc);
            if (kVMOpcodeInfo[VM_Opcode(word)].mnemonic == nullptr)
                return Fail(pc, "unknown opcode %u", static_cast<unsigned>(VM_Opcode(word)));
            m_start[pc / 4] = true;
            int32_t next = pc + 4 + OperandSize(word);
            if (next > m_size) return Fail(pc, "the operand runs past the end of the code");
            pc = next;
        }
        m_start[m_size / 4] = true;  // the end: running off it ends the code
        return true;
    }

    // The stack reaches `target` from the instruction at `from`: the first
    // time it is noted and the target queued, later it must be the same.
    bool Reach(int32_t target, const Stack& stack, int32_t from) {
        if (target < 0 || target > m_size || target % 4 != 0 || !m_start[target / 4])
            return Fail(from, "a branch leads outside the code or into an instruction");
        Stack*& known = m_states[target / 4];
        if (known == nullptr) {
            known = new Stack(stack);
            m_work.push_back(target);
            int32_t bytes = BytesOf(stack);
            if (bytes > m_maxBytes) m_maxBytes = bytes;
            return true;
        }
        if (*known != stack) return Fail(from, "paths meet at %08x with different stacks", static_cast<unsigned>(target));
        return true;
    }

    // Takes a value of class `c` off the top.
    bool Pop(Stack* stack, SlotClass c, int32_t pc) {
        if (stack->empty()) return Fail(pc, "the stack is empty");
        if (stack->back() != c) return Fail(pc, "the stack holds another kind of value");
        stack->pop_back();
        return true;
    }
    bool PopType(Stack* stack, uint8_t type, int32_t pc) {
        if (!IsValueType(type) && type != VT_INLINE) return Fail(pc, "type %u has no value", static_cast<unsigned>(type));
        return Pop(stack, ClassOf(type), pc);
    }
    bool Push(Stack* stack, SlotClass c, int32_t pc) {
        if (static_cast<int32_t>(stack->size()) >= kVMVerifyMaxDepth) return Fail(pc, "the stack grows too deep");
        stack->push_back(c);
        return true;
    }

    // The index (unless the reference says none) and the target (unless the
    // word holds it) that a variable reference takes from the stack.
    bool PopReference(Stack* stack, const uint8_t* operand, int32_t pc) {
        uint32_t reference;
        memcpy(&reference, operand, 4);
        if (!(reference & kVarRefNoIndex) && !Pop(stack, CLASS_NUMBER, pc)) return false;
        if (!(reference & kVarRefImmediateTarget) && !Pop(stack, CLASS_NUMBER, pc)) return false;
        return true;
    }

    bool VerifyPush(uint32_t word, const uint8_t* operand, Stack* stack, int32_t pc) {
        uint8_t t1 = VM_T1(word);
        switch (t1) {
        case VT_INLINE:
        case VT_INT:
        case VT_BOOL:
        case VT_DOUBLE:
        case VT_LONG: return Push(stack, CLASS_NUMBER, pc);
        case VT_STRING: {
            uint32_t index;
            memcpy(&index, operand, 4);
            if (index >= VM_StringConstant_Count()) return Fail(pc, "string constant %u does not exist", index);
            return Push(stack, CLASS_STRING, pc);
        }
        case VT_VAR: return PopReference(stack, operand, pc) && Push(stack, CLASS_VALUE, pc);
        default: return Fail(pc, "push of type %u", static_cast<unsigned>(t1));
        }
    }

    bool VerifyPop(uint32_t word, const uint8_t* operand, Stack* stack, int32_t pc) {
        uint8_t form = VM_T1(word);
        uint8_t type = VM_T2(word);
        if (!IsValueType(type)) return Fail(pc, "pop of type %u", static_cast<unsigned>(type));
        if (form == VT_INLINE) {  // exchanges the two top values of the type
            if ((word & 0xFF) != static_cast<uint32_t>(VM_StackSize32(type) / 4))
                return Fail(pc, "an exchange of another size");
            return PopType(stack, type, pc) && PopType(stack, type, pc) && Push(stack, ClassOf(type), pc) &&
                   Push(stack, ClassOf(type), pc);
        }
        if (form == VT_VAR) return PopReference(stack, operand, pc) && PopType(stack, type, pc);
        if (form == VT_INT) return PopType(stack, type, pc) && PopReference(stack, operand, pc);
        return Fail(pc, "pop of form %u", static_cast<unsigned>(form));
    }

    bool VerifyCall(uint32_t word, const uint8_t* operand, Stack* stack, int32_t pc) {
        if (VM_T1(word) != VT_INT) return Fail(pc, "a call without a function id");
        int32_t n = VM_Immediate(word);
        if (n < 0 || n > kMaxCallArguments) return Fail(pc, "a call with %d arguments", n);
        int32_t id;
        memcpy(&id, operand, 4);
        if (id < 0) return Fail(pc, "function id %d", id);
        if (id < kScriptIdBase) {
            const FunctionEntry* entry = Function_Entry(id);
            if (entry == nullptr || entry->handler == nullptr) return Fail(pc, "built-in %d does not exist", id);
            if (entry->argument_count != kAnyArgumentCount && entry->argument_count != n)
                return Fail(pc, "%s takes %d arguments, not %d", entry->name, entry->argument_count, n);
        }
        for (int32_t k = 0; k < n; ++k) {
            if (!Pop(stack, CLASS_VALUE, pc)) return false;
        }
        return Push(stack, CLASS_VALUE, pc);
    }

    bool VerifyEnd(const Stack& stack, int32_t pc) {
        if (stack.empty() || stack.back() == CLASS_VALUE) return true;
        return Fail(pc, "the code ends with a value that is not its result");
    }

    // One instruction from the stack noted for it; queues its successors.
    bool Step(int32_t pc) {
        Stack stack = *m_states[pc / 4];
        if (m_visit != nullptr) m_visit(m_context, pc, stack.data(), static_cast<int32_t>(stack.size()));
        if (pc == m_size) return VerifyEnd(stack, pc);
        uint32_t word = Word(pc);
        const uint8_t* operand = m_code + pc + 4;
        int32_t next = pc + 4 + OperandSize(word);
        uint8_t op = VM_Opcode(word);
        uint8_t t1 = VM_T1(word), t2 = VM_T2(word);
        int32_t target = pc + 4 * VM_BranchOffset(word);
        switch (op) {
        case OP_CONV:
            if (!IsValueType(t2)) return Fail(pc, "conversion to type %u", static_cast<unsigned>(t2));
            if (!PopType(&stack, t1, pc) || !Push(&stack, ClassOf(t2), pc)) return false;
            break;
        case OP_MUL:
        case OP_DIV:
        case OP_REM:
        case OP_MOD:
        case OP_ADD:
        case OP_SUB:
        case OP_AND:
        case OP_OR:
        case OP_XOR:
        case OP_SHL:
        case OP_SHR:
            // The VM leaves the result in the slot the generator's type rule
            // gives, or stops with an error: the rule is the slot's class.
            if (!PopType(&stack, t1, pc) || !PopType(&stack, t2, pc) ||
                !Push(&stack, ClassOf(VM_BinaryResultType(op, t2, t1)), pc))
                return false;
            break;
        case OP_NEG:
        case OP_NOT:
            if (!PopType(&stack, t1, pc) || !Push(&stack, ClassOf(t1), pc)) return false;
            break;
        case OP_SLT:
        case OP_SLE:
        case OP_SEQ:
        case OP_SNE:
        case OP_SGE:
        case OP_SGT:
            if (!PopType(&stack, t1, pc) || !PopType(&stack, t2, pc) || !Push(&stack, CLASS_NUMBER, pc)) return false;
            break;
        case OP_POP:
            if (!VerifyPop(word, operand, &stack, pc)) return false;
            break;
        case OP_DUP: {
            int32_t copies = VM_Immediate(word) + 1;
            if (!IsValueType(t1) || copies < 1) return Fail(pc, "a malformed dup");
            if (static_cast<int32_t>(stack.size()) < copies) return Fail(pc, "the stack is empty");
            for (int32_t k = 0; k < copies; ++k) {
                if (stack[stack.size() - 1 - k] != ClassOf(t1)) return Fail(pc, "the stack holds another kind of value");
            }
            for (int32_t k = 0; k < copies; ++k) {
                if (!Push(&stack, ClassOf(t1), pc)) return false;
            }
            break;
        }
        case OP_RET: return PopType(&stack, t1, pc);
        case OP_EXIT: return true;
        case OP_POPZ:
            if (!PopType(&stack, t1, pc)) return false;
            break;
        case OP_B: return Reach(target, stack, pc);
        case OP_BT:
        case OP_BF:
            if (!Pop(&stack, CLASS_NUMBER, pc)) return false;
            return Reach(target, stack, pc) && Reach(next, stack, pc);
        case OP_PUSHENV:
            // Both ways leave the environment on the stack: the skip goes
            // to the popenv that closes it.
            if (!Pop(&stack, CLASS_NUMBER, pc) || !Push(&stack, CLASS_ENV, pc)) return false;
            return Reach(target, stack, pc) && Reach(next, stack, pc);
        case OP_POPENV: {
            // Its types byte 0xf0 unwinds; any other is the top of the
            // branch offset back to the body, for the next instance.
            bool unwind = static_cast<uint8_t>(word >> 16) == kPopEnvUnwind;
            if (stack.empty() || stack.back() != CLASS_ENV) return Fail(pc, "popenv without an environment");
            if (!unwind && !Reach(target, stack, pc)) return false;
            stack.pop_back();
            break;
        }
        case OP_PUSH:
            if (!VerifyPush(word, operand, &stack, pc)) return false;
            break;
        case OP_CALL:
            if (!VerifyCall(word, operand, &stack, pc)) return false;
            break;
        case OP_BREAK: break;
        default: return Fail(pc, "unknown opcode %u", static_cast<unsigned>(op));
        }
        return Reach(next, stack, pc);
    }
};

}  // namespace

bool VM_Verify(const uint8_t* code, int32_t size, char* error, size_t errorSize) {
    int32_t maxBytes;
    return VM_VerifyDepth(code, size, error, errorSize, &maxBytes);
}

bool VM_VerifyDepth(const uint8_t* code, int32_t size, char* error, size_t errorSize, int32_t* maxBytes,
                    VMVerifyVisitor visit, void* context) {
    *maxBytes = 0;
    if (error != nullptr && errorSize > 0) error[0] = '\0';
    if (code == nullptr || size == 0) return true;
    Verifier verifier(code, size, error, errorSize);
    verifier.Visit(visit, context);
    bool ok = verifier.Run();
    *maxBytes = verifier.MaxBytes();
    return ok;
}
