#include "script/vm_decode.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/memory_manager.h"
#include "script/function_table.h"
#include "script/vm_state.h"
#include "script/vm_verify.h"

namespace {

inline uint32_t WordAt(const uint8_t* data, int32_t at) {
    uint32_t word;
    memcpy(&word, data + at, sizeof(word));
    return word;
}
inline uint32_t Reference(const uint8_t* operand) { return WordAt(operand, 0); }
constexpr uint32_t VM_Top16(uint8_t opcode, uint8_t t2, uint8_t t1) {
    return uint32_t(opcode) << 8 | uint32_t(t2) << 4 | t1;
}

// pop.v.v of the same local as the push (its word at `at`, operand after it).
inline bool PopsSameLocal(const uint8_t* data, int32_t at, uint32_t pushWord, const uint8_t* pushOperand) {
    uint32_t pop = WordAt(data, at);
    return (pop >> 16) == VM_Top16(OP_POP, VT_VAR, VT_VAR) && VM_Immediate(pop) == VM_Immediate(pushWord) &&
           memcmp(data + at + 4, pushOperand, 4) == 0;
}



// A comparison .i.v at `at`, then bt or bf.
bool CompareBranchAt(const uint8_t* data, int32_t size, int32_t at) {
    if (at + 8 > size) return false;
    uint32_t compare = WordAt(data, at);
    uint8_t op = VM_Opcode(compare);
    if (op < OP_SLT || op > OP_SGT || VM_T1(compare) != VT_INT || VM_T2(compare) != VT_VAR) return false;
    uint8_t branch = VM_Opcode(WordAt(data, at + 4));
    return branch == OP_BT || branch == OP_BF;
}

// pop.v.v (or pop.v.i) of a local, the word at `at` (what PopLocal stores into).
bool PopsLocalAt(const uint8_t* data, int32_t size, int32_t at) {
    if (at + 8 > size) return false;
    uint32_t pop = WordAt(data, at);
    return (pop >> 16) == VM_Top16(OP_POP, VT_VAR, VT_VAR) && VM_LocalForm(pop, data + at + 4);
}

uint8_t ShapeOfPushLocal(const uint8_t* data, int32_t size, int32_t at) {
    uint32_t push = WordAt(data, at);
    const uint8_t* pushOperand = data + at + 4;
    int32_t next = at + 8;
    if (next + 8 > size || VM_Opcode(WordAt(data, next)) != OP_PUSH) return SHAPE_LOCAL;
    uint8_t type = VM_T1(WordAt(data, next));
    if (type == VT_INLINE) {
        if ((WordAt(data, next + 4) >> 16) == VM_Top16(OP_ADD, VT_VAR, VT_INT))
            return next + 16 <= size && PopsSameLocal(data, next + 8, push, pushOperand) ? SHAPE_LOCAL_ADD_K
                                                                                          : SHAPE_LOCAL;
        return CompareBranchAt(data, size, next + 4) ? SHAPE_LOCAL_COMPARE_E : SHAPE_LOCAL;
    }
    if (type == VT_INT) return CompareBranchAt(data, size, next + 8) ? SHAPE_LOCAL_COMPARE_I : SHAPE_LOCAL;
    if (type == VT_STRING && next + 20 <= size &&
        (WordAt(data, next + 8) >> 16) == VM_Top16(OP_ADD, VT_VAR, VT_STRING) &&
        PopsSameLocal(data, next + 12, push, pushOperand))
        return SHAPE_LOCAL_APPEND;
    return SHAPE_LOCAL;
}

uint8_t ShapeOfPushInline(const uint8_t* data, int32_t size, int32_t at) {
    int32_t next = at + 4;
    if (next + 4 > size) return SHAPE_NONE;
    uint32_t word = WordAt(data, next);
    if ((word >> 16 & 0xFF) == (VT_VAR << 4 | VT_INT)) {
        uint8_t op = VM_Opcode(word);
        if (op >= OP_SLT && op <= OP_SGT) return SHAPE_INLINE_COMPARE;
        if (op == OP_ADD || op == OP_SUB || op == OP_MUL || op == OP_DIV || op == OP_MOD)
            return PopsLocalAt(data, size, next + 4) ? SHAPE_INLINE_ARITH_STORE : SHAPE_INLINE_ARITH;
        return SHAPE_NONE;
    }
    if (next + 12 <= size && VM_Opcode(word) == OP_PUSH && VM_T1(word) == VT_VAR &&
        (WordAt(data, next + 8) >> 16) == VM_Top16(OP_CONV, VT_INT, VT_VAR) && VM_LocalForm(word, data + next + 4))
        return SHAPE_INLINE_INDEX;
    return SHAPE_NONE;
}

}  // namespace

uint8_t VM_ShapeAt(const uint8_t* data, int32_t size, int32_t at) {
    if (at + 4 > size) return SHAPE_NONE;
    uint32_t word = WordAt(data, at);
    uint32_t top = word >> 16;
    uint8_t op = VM_Opcode(word);
    if (op == OP_PUSH && VM_T1(word) == VT_INLINE) return ShapeOfPushInline(data, size, at);
    if (op == OP_PUSH && VM_T1(word) == VT_VAR) {
        if (at + 8 > size) return SHAPE_NONE;
        if (VM_LocalForm(word, data + at + 4)) return ShapeOfPushLocal(data, size, at);
        uint32_t reference = Reference(data + at + 4);
        int32_t target = VM_Immediate(word);
        if ((reference & ~kVarRefIdMask) != (kVarRefNoIndex | kVarRefImmediateTarget) ||
            static_cast<int32_t>(reference & kVarRefIdMask) >= kUserVariableDispatch ||
            (target != -6 && target != -1 && target != -2))
            return SHAPE_NONE;
        // What follows a push of an argument (ArgumentStep).
        if (at + 16 > size || (WordAt(data, at + 8) >> 16 & 0xFF0F) != (OP_PUSH << 8 | VT_INLINE)) return SHAPE_ARGUMENT;
        uint32_t next = WordAt(data, at + 12) >> 16;
        if (next == VM_Top16(OP_ADD, VT_VAR, VT_INT) || next == VM_Top16(OP_SUB, VT_VAR, VT_INT))
            return SHAPE_ARGUMENT_ADD_K;
        return CompareBranchAt(data, size, at + 12) ? SHAPE_ARGUMENT_COMPARE_E : SHAPE_ARGUMENT;
    }
    if (op == OP_POP && (VM_T1(word) == VT_VAR || VM_T1(word) == VT_INT)) {
        uint8_t type = VM_T2(word);
        if (type == VT_FLOAT || type > VT_STRING || at + 8 > size) return SHAPE_NONE;
        return VM_LocalForm(word, data + at + 4) ? SHAPE_LOCAL : SHAPE_NONE;
    }
    if (top == VM_Top16(OP_ADD, VT_VAR, VT_VAR) || top == VM_Top16(OP_SUB, VT_VAR, VT_VAR) ||
        top == VM_Top16(OP_MUL, VT_VAR, VT_VAR))
        return PopsLocalAt(data, size, at + 4) ? SHAPE_STORE : SHAPE_NONE;
    return SHAPE_NONE;
}

// ---- the translation -------------------------------------------------------------------

namespace {

class Translator {
public:
    Translator(const uint8_t* data, int32_t size, VMDecoded* out) : m_data(data), m_size(size), m_out(out) {}

    void Run() {
        // Where each instruction starts (the verifier has checked the words).
        std::vector<int32_t> starts;
        for (int32_t pc = 0; pc < m_size;) {
            starts.push_back(pc);
            uint32_t word = WordAt(m_data, pc);
            pc += 4 + ((VM_Opcode(word) & kOpHasOperand) ? VM_TypeSize(VM_T1(word)) : 0);
        }
        int32_t count = static_cast<int32_t>(starts.size());
        m_out->count = count;
        m_out->words = m_size / 4 + 1;
        m_out->byPc = static_cast<int32_t*>(MEM_ALLOC_NOCLEAR(sizeof(int32_t) * m_out->words));
        for (int32_t k = 0; k < m_out->words; ++k) m_out->byPc[k] = -1;
        for (int32_t i = 0; i < count; ++i) m_out->byPc[starts[i] / 4] = i;
        m_out->byPc[m_size / 4] = count;
        m_out->insns = static_cast<VMInsn*>(MEM_ALLOC(sizeof(VMInsn) * (count + 1)));
        m_insns = m_out->insns;
        m_count = count;
        for (int32_t i = 0; i < count; ++i) Plain(i, starts[i]);
        VMInsn& end = m_insns[count];
        end = VMInsn{};
        end.op = DOP_END;
        end.pc = m_size;
        end.slot = -1;
        end.jump = &end;
        for (int32_t i = 0; i < count; ++i) Fuse(i);
        for (int32_t i = count - 1; i >= 0; --i) FuseWithElement(i);  // the later first
        for (int32_t i = 0; i < count; ++i) {
            VMInsn& insn = m_insns[i];
            // argumentN - K is argumentN + (-K), exactly.
            insn.real = insn.op == DOP_ARG_ADD_K && insn.code == OP_SUB ? -static_cast<double>(insn.k)
                                                                        : static_cast<double>(insn.k);
        }
        for (int32_t i = 0; i < count; ++i) FuseAppend(i);
        m_out->slotCount = static_cast<int32_t>(m_ids.size());
    }

private:
    const uint8_t* m_data;
    int32_t m_size;
    VMDecoded* m_out;
    VMInsn* m_insns = nullptr;
    int32_t m_count = 0;
    std::vector<int32_t> m_ids;  // local ids by slot number

    int32_t SlotOf(int32_t id) {
        for (size_t k = 0; k < m_ids.size(); ++k)
            if (m_ids[k] == id) return static_cast<int32_t>(k);
        m_ids.push_back(id);
        return static_cast<int32_t>(m_ids.size() - 1);
    }
    // Makes `insn` address the local that `named` (a push or pop of it) names.
    void BindLocal(VMInsn& insn, const VMInsn& named) {
        insn.id = static_cast<int32_t>(Reference(named.operand) & kVarRefIdMask);
        insn.slot = SlotOf(insn.id);
    }
    const VMInsn* At(int32_t pc) const { return &m_insns[m_out->byPc[pc / 4]]; }

    // A reference to a user variable whose target and index are on the stack.
    static bool ElementForm(const VMInsn& insn) {
        uint32_t reference = Reference(insn.operand);
        return (reference & ~kVarRefIdMask) == 0 &&
               static_cast<int32_t>(reference & kVarRefIdMask) >= kUserVariableDispatch;
    }

    // A reference to a user variable of an instance, the globals or the
    // locals by the target in the word, without index (the locals' own
    // form is numbered instead).
    static bool NamedForm(const VMInsn& insn) {
        uint32_t reference = Reference(insn.operand);
        int32_t target = VM_Immediate(insn.word);
        return (reference & ~kVarRefIdMask) == (kVarRefNoIndex | kVarRefImmediateTarget) &&
               static_cast<int32_t>(reference & kVarRefIdMask) >= kUserVariableDispatch &&
               (target == -1 || target == -5 || target == -6);
    }

    // The instruction alone.
    void Plain(int32_t i, int32_t pc) {
        VMInsn& insn = m_insns[i];
        uint32_t word = WordAt(m_data, pc);
        uint8_t op = VM_Opcode(word);
        insn = VMInsn{};
        insn.pc = pc;
        insn.word = word;
        insn.types = static_cast<uint8_t>(word >> 16);
        insn.code = op;
        insn.slot = -1;
        insn.operand = m_data + pc + 4;
        insn.k = VM_Immediate(word);
        insn.jump = &m_insns[i + 1];
        // The branches the verifier followed (popenv's unwinding form and
        // break carry no offset).
        bool branches = op == OP_B || op == OP_BT || op == OP_BF || op == OP_PUSHENV ||
                        (op == OP_POPENV && insn.types != kPopEnvUnwind);
        int32_t target = pc + 4 * VM_BranchOffset(word);
        if (branches && target >= 0 && target <= m_size && target % 4 == 0 && m_out->byPc[target / 4] >= 0)
            insn.jump = At(target);
        if ((op & kOpHasOperand) && VM_TypeSize(VM_T1(word)) >= 4)
            insn.id = static_cast<int32_t>(Reference(insn.operand) & kVarRefIdMask);
        uint8_t t1 = VM_T1(word);
        switch (op) {
        case OP_PUSH:
            switch (t1) {
            case VT_INLINE:
                insn.op = DOP_PUSH_CONST;
                insn.bits = static_cast<uint64_t>(static_cast<int64_t>(VM_Immediate(word)));
                break;
            case VT_INT:
            case VT_BOOL:
                insn.op = DOP_PUSH_CONST;
                insn.bits = WordAt(insn.operand, 0);
                break;
            case VT_DOUBLE:
            case VT_LONG:
                insn.op = DOP_PUSH_CONST;
                memcpy(&insn.bits, insn.operand, 8);
                break;
            case VT_STRING:
                insn.op = DOP_PUSH_STRING;
                insn.k = static_cast<int32_t>(WordAt(insn.operand, 0));
                break;
            case VT_VAR:
                insn.op = ElementForm(insn) ? DOP_PUSH_ELEMENT : NamedForm(insn) ? DOP_PUSH_NAMED : DOP_PUSH_VAR;
                break;
            default: insn.op = DOP_NOP; break;
            }
            break;
        case OP_POP: {
            bool stores = VM_T2(word) != VT_FLOAT && VM_T2(word) <= VT_STRING;
            insn.op = t1 == VT_VAR && stores && ElementForm(insn)                      ? DOP_POP_ELEMENT
                      : (t1 == VT_VAR || t1 == VT_INT) && stores && NamedForm(insn) ? DOP_POP_NAMED
                                                                                    : DOP_POP_VAR;
            break;
        }
        case OP_ADD:
            insn.op = insn.types == (VT_VAR << 4 | VT_VAR) ? DOP_ADD_VV : DOP_ADD;
            break;
        case OP_SUB:
            insn.op = insn.types == (VT_VAR << 4 | VT_VAR) ? DOP_SUB_VV : DOP_SUB;
            break;
        case OP_MUL:
            insn.op = insn.types == (VT_VAR << 4 | VT_VAR) ? DOP_MUL_VV : DOP_MUL;
            break;
        case OP_DIV: insn.op = DOP_DIV; break;
        case OP_REM: insn.op = DOP_REM; break;
        case OP_MOD: insn.op = DOP_MOD; break;
        case OP_AND: insn.op = DOP_AND; break;
        case OP_OR: insn.op = DOP_OR; break;
        case OP_XOR: insn.op = DOP_XOR; break;
        case OP_NEG: insn.op = DOP_NEG; break;
        case OP_NOT: insn.op = DOP_NOT; break;
        case OP_SHL: insn.op = DOP_SHL; break;
        case OP_SHR: insn.op = DOP_SHR; break;
        case OP_SLT:
        case OP_SLE:
        case OP_SEQ:
        case OP_SNE:
        case OP_SGE:
        case OP_SGT: insn.op = DOP_COMPARE; break;
        case OP_CONV:
            insn.op = insn.types == (VT_INT << 4 | VT_VAR)    ? DOP_CONV_VAR_INT
                      : insn.types == (VT_BOOL << 4 | VT_VAR) ? DOP_CONV_VAR_BOOL
                                                              : DOP_CONV;
            break;
        case OP_DUP: insn.op = DOP_DUP; break;
        case OP_POPZ: insn.op = DOP_POPZ; break;
        case OP_B: insn.op = DOP_B; break;
        case OP_BT: insn.op = DOP_BT; break;
        case OP_BF: insn.op = DOP_BF; break;
        case OP_PUSHENV: insn.op = DOP_PUSHENV; break;
        case OP_POPENV: insn.op = DOP_POPENV; break;
        case OP_CALL:
            insn.op = DOP_CALL;
            if (t1 == VT_INT && insn.k >= 0 && insn.k <= kArgumentSlotCount) {
                int32_t id = static_cast<int32_t>(WordAt(insn.operand, 0));
                if (id >= kScriptIdBase && id < kExtensionIdBase) insn.op = DOP_CALL_SCRIPT;
            }
            break;
        case OP_RET: insn.op = DOP_RET; break;
        case OP_EXIT: insn.op = DOP_EXIT; break;
        default: insn.op = DOP_NOP; break;
        }
    }

    // A comparison .i.v then bt/bf at instructions c and c + 1: the fused
    // instruction's operation, sense and target.
    void TakeCompareBranch(VMInsn& insn, int32_t c, uint16_t lt) {
        insn.code = m_insns[c].code;
        insn.op = static_cast<uint16_t>(lt + (insn.code - OP_SLT));
        insn.branchOnFalse = m_insns[c + 1].code == OP_BF;
        insn.jump = m_insns[c + 1].jump;
    }

    // The operation of a family that starts with its add (add, sub, mul,
    // div, mod, then the comparisons).
    static uint16_t ArithmeticOp(uint8_t op, uint16_t add) {
        switch (op) {
        case OP_ADD: return add;
        case OP_SUB: return add + 1;
        case OP_MUL: return add + 2;
        case OP_DIV: return add + 3;
        case OP_MOD: return add + 4;
        default: return add + 5;
        }
    }

    static bool InlineArithmetic(uint8_t op) {
        return op == OP_ADD || op == OP_SUB || op == OP_MUL || op == OP_DIV || op == OP_MOD ||
               (op >= OP_SLT && op <= OP_SGT);
    }

    // The fused sequence that starts at instruction i, if any.
    void Fuse(int32_t i) {
        VMInsn& insn = m_insns[i];
        uint8_t shape = VM_ShapeAt(m_data, m_size, insn.pc);
        switch (shape) {
        case SHAPE_LOCAL:
            BindLocal(insn, insn);
            insn.op = insn.code == OP_PUSH ? DOP_PUSH_LOCAL : DOP_POP_LOCAL;
            if (insn.code == OP_PUSH) FuseLocalArithmetic(i);
            break;
        case SHAPE_LOCAL_ADD_K:
            BindLocal(insn, insn);
            insn.op = DOP_LOCAL_ADD_K;
            insn.k = m_insns[i + 1].k;
            break;
        case SHAPE_LOCAL_COMPARE_E:
        case SHAPE_LOCAL_COMPARE_I:
            BindLocal(insn, insn);
            insn.k = shape == SHAPE_LOCAL_COMPARE_E ? m_insns[i + 1].k
                                                    : static_cast<int32_t>(WordAt(m_insns[i + 1].operand, 0));
            TakeCompareBranch(insn, i + 2, DOP_LOCAL_LT);
            break;
        case SHAPE_LOCAL_APPEND:
            BindLocal(insn, insn);
            insn.op = DOP_LOCAL_APPEND;
            insn.k = m_insns[i + 1].k;  // the string constant's index
            break;
        case SHAPE_INLINE_ARITH:
        case SHAPE_INLINE_ARITH_STORE:
        case SHAPE_INLINE_COMPARE:
            insn.code = m_insns[i + 1].code;
            insn.op = ArithmeticOp(insn.code, DOP_K_ADD);
            if (shape == SHAPE_INLINE_ARITH_STORE) BindLocal(insn, m_insns[i + kSpanK]);
            break;
        case SHAPE_INLINE_INDEX:
            insn.op = DOP_K_INDEX;
            BindLocal(insn, m_insns[i + 1]);
            // The element push or pop the index is for, in the same step.
            if (m_insns[i + kSpanIndex].op == DOP_PUSH_ELEMENT || m_insns[i + kSpanIndex].op == DOP_POP_ELEMENT) {
                insn.op = m_insns[i + kSpanIndex].op == DOP_PUSH_ELEMENT ? DOP_K_INDEX_PUSH : DOP_K_INDEX_POP;
                insn.element = m_insns[i + kSpanIndex].id;
            }
            break;
        case SHAPE_STORE:
            BindLocal(insn, m_insns[i + 1]);
            insn.op = static_cast<uint16_t>(insn.op + (DOP_ADD_VV_STORE - DOP_ADD_VV));
            break;
        case SHAPE_ARGUMENT:
        case SHAPE_ARGUMENT_ADD_K:
        case SHAPE_ARGUMENT_COMPARE_E: {
            // argumentN reads its slot; argument (indexed) without index reads slot 0.
            int32_t slot = Variable_BuiltIn_ArgumentSlot(insn.id);
            if (slot < 0) break;  // not an argument: the general path
            insn.slot = slot == kBuiltInArgumentIndexed ? 0 : slot;
            FuseArgument(i, shape);
            break;
        }
        default: break;
        }
    }

    // Once every sequence is fused: an element push that an add-and-store
    // into a local consumes, and a local's push that an element pop stores.
    // Each keeps its parts' own entries, as every fused sequence does.
    void FuseWithElement(int32_t i) {
        VMInsn& insn = m_insns[i];
        if (insn.op == DOP_K_INDEX_PUSH && i + kSpanIndex + 1 < m_count &&
            m_insns[i + kSpanIndex + 1].op == DOP_ADD_VV_STORE)
            insn.op = DOP_K_INDEX_PUSH_ADD;
        if (insn.op == DOP_PUSH_LOCAL && i + 1 < m_count && m_insns[i + 1].op == DOP_K_INDEX_POP &&
            (m_insns[i + 1 + kSpanIndex].types >> 4) == VT_VAR)
            insn.op = DOP_LOCAL_INTO_ELEMENT;
        if (insn.op == DOP_PUSH_LOCAL && i + 1 < m_count && m_insns[i + 1].op == DOP_K_INDEX_PUSH_ADD)
            insn.op = DOP_LOCAL_PLUS_ELEMENT;
    }

    void FuseArgument(int32_t i, uint8_t shape) {
        VMInsn& insn = m_insns[i];
        switch (shape) {
        case SHAPE_ARGUMENT: insn.op = DOP_PUSH_ARG; break;
        case SHAPE_ARGUMENT_ADD_K:
            insn.op = DOP_ARG_ADD_K;
            insn.k = m_insns[i + 1].k;
            insn.code = m_insns[i + 2].code;
            break;
        case SHAPE_ARGUMENT_COMPARE_E:
            insn.k = m_insns[i + 1].k;
            TakeCompareBranch(insn, i + 2, DOP_ARG_LT);
            break;
        default: break;
        }
    }

    // A text a fused append takes: a string constant, or a local's or a named
    // variable's value.
    static bool AppendedValue(const VMInsn& value, const VMInsn& add) {
        bool text = value.op == DOP_PUSH_STRING || value.op == DOP_PUSH_LOCAL || value.op == DOP_PUSH_NAMED;
        return text && add.code == OP_ADD &&
               (add.types == (VT_VAR << 4 | VT_STRING) || add.types == (VT_VAR << 4 | VT_VAR));
    }
    // An instruction of a target and index computation: it reads and changes
    // nothing but the stack's top.
    static bool Pure(const VMInsn& insn) {
        return insn.code == OP_PUSH || insn.code == OP_CONV || insn.code == OP_ADD || insn.code == OP_SUB ||
               insn.code == OP_MUL;
    }

    // push.v X  (text, add.s.v / add.v.v)...  X's target and index again
    // pop.v.v X (DOP_APPEND_LOCAL .. DOP_APPEND_ELEMENT).  The target and
    // index computed again before the pop must be the same instructions as
    // those before the push (nothing between them changes what they read),
    // so the fused step, which takes the first ones off the stack, stores
    // where the pop would.
    void FuseAppend(int32_t i) {
        VMInsn& push = m_insns[i];
        if (push.code != OP_PUSH || VM_T1(push.word) != VT_VAR) return;
        uint32_t reference = Reference(push.operand);
        uint16_t op;
        int32_t stacked;  // the slots of target and index on the stack
        switch (push.op) {
        case DOP_PUSH_LOCAL: op = DOP_APPEND_LOCAL; stacked = 0; break;
        case DOP_PUSH_NAMED: op = DOP_APPEND_NAMED; stacked = 0; break;
        case DOP_PUSH_ELEMENT: op = DOP_APPEND_ELEMENT; stacked = 2; break;
        case DOP_PUSH_VAR:
            if ((reference & ~kVarRefIdMask) != kVarRefNoIndex || push.id < kUserVariableDispatch) return;
            op = DOP_APPEND_TARGET;
            stacked = 1;
            break;
        default: return;
        }
        int32_t j = i + 1, texts = 0;
        while (j + 1 < m_count && texts < kVMFusedAppends && AppendedValue(m_insns[j], m_insns[j + 1])) {
            j += 2;
            ++texts;
        }
        if (texts == 0) return;
        int32_t pop = j;
        while (pop < m_count && pop - j <= 2 * kVMFusedAppends && Pure(m_insns[pop]) && m_insns[pop].code != OP_POP)
            ++pop;
        if (pop >= m_count) return;
        const VMInsn& store = m_insns[pop];
        if ((store.word >> 16) != VM_Top16(OP_POP, VT_VAR, VT_VAR) || VM_Immediate(store.word) != VM_Immediate(push.word) ||
            Reference(store.operand) != reference)
            return;
        int32_t length = store.pc - m_insns[j].pc;
        int32_t start = push.pc - length;
        if ((stacked == 0) != (length == 0) || start < 0 || m_out->byPc[start / 4] < 0 ||
            memcmp(m_data + start, m_data + m_insns[j].pc, static_cast<size_t>(length)) != 0)
            return;
        // A fused index step that takes the push in keeps its own part, so
        // that the push's step runs; one that takes in more (the push and an
        // add after it) leaves the sequence alone.
        for (int32_t k = i > 4 ? i - 4 : 0; k < i; ++k) {
            uint16_t before = m_insns[k].op;
            if (before == DOP_K_INDEX_PUSH && k + kSpanIndex == i)
                m_insns[k].op = DOP_K_INDEX;
            else if (before == DOP_K_INDEX_PUSH_ADD || before == DOP_LOCAL_PLUS_ELEMENT)
                return;
        }
        push.op = op;
        push.heldCount = texts;
        push.jump = &m_insns[pop + 1];
    }

    // push.v L  push.e K  then arithmetic or a comparison .i.v (that no
    // branch follows: those are DOP_LOCAL_LT .. DOP_LOCAL_GT).
    void FuseLocalArithmetic(int32_t i) {
        if (i + 2 >= m_count) return;
        const VMInsn& k = m_insns[i + 1];
        const VMInsn& op = m_insns[i + 2];
        if (k.code != OP_PUSH || VM_T1(k.word) != VT_INLINE) return;
        if (op.types != (VT_VAR << 4 | VT_INT) || !InlineArithmetic(op.code)) return;
        VMInsn& insn = m_insns[i];
        insn.k = k.k;
        insn.code = op.code;
        insn.op = ArithmeticOp(op.code, DOP_LOCAL_K_ADD);
    }
};

}  // namespace

namespace {

// What ret and exit leave below their result, by pc: only lists that hold
// a text or a value are kept.
struct HeldLists {
    const uint8_t* code;
    int32_t size;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> lists;
};

void NoteHeld(void* context, int32_t pc, const uint8_t* classes, int32_t depth) {
    HeldLists* held = static_cast<HeldLists*>(context);
    // The end keeps its whole stack: at depth 0 its top is the result.
    uint8_t op = pc == held->size ? uint8_t(OP_EXIT) : VM_Opcode(WordAt(held->code, pc));
    if (op != OP_RET && op != OP_EXIT) return;
    if (op == OP_RET) --depth;  // the result is not held
    std::vector<uint8_t> list;
    bool owns = false;
    for (int32_t k = depth - 1; k >= 0; --k) {
        list.push_back(classes[k]);
        owns = owns || classes[k] == kVMClassString || classes[k] == kVMClassValue;
    }
    if (owns) held->lists.emplace_back(pc, std::move(list));
}

}  // namespace

const VMDecoded* VM_MakeDecoded(const VMBuffer* code) {
    VMDecoded* decoded = static_cast<VMDecoded*>(MEM_ALLOC(sizeof(VMDecoded)));
    *decoded = VMDecoded{};
    int32_t maxBytes = 0;
    HeldLists held{code->Data(), code->Size(), {}};
    decoded->verified =
        code->Size() > 0 && VM_VerifyDepth(code->Data(), code->Size(), nullptr, 0, &maxBytes, NoteHeld, &held);
    decoded->maxBytes = maxBytes;
    if (decoded->verified) {
        Translator(code->Data(), code->Size(), decoded).Run();
        size_t bytes = 0;
        for (const auto& list : held.lists) bytes += list.second.size();
        if (bytes > 0) {
            decoded->heldData = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(bytes));
            uint8_t* at = decoded->heldData;
            for (const auto& list : held.lists) {
                VMInsn& insn = decoded->insns[decoded->byPc[list.first / 4]];
                memcpy(at, list.second.data(), list.second.size());
                insn.held = at;
                insn.heldCount = static_cast<int32_t>(list.second.size());
                at += list.second.size();
            }
        }
    }
    code->SetDecoded(decoded);
    return decoded;
}

void VM_FreeHeld(uint8_t* at, const uint8_t* held, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        switch (held[k]) {
        case kVMClassString:
            MEM_FREE(VM_String(at));
            at += kVMSlot;
            break;
        case kVMClassValue:
            ScriptValue_Free(&VM_Value(at));
            at += kVMValueSlot;
            break;
        case kVMClassEnv:
            // The list form ends in its marker (three words); the one-by-one
            // form in a 0 word under the instances still to run.  Then the
            // saved other and self.
            if (VM_Long(at) == -1) {
                at += 3 * kVMSlot;
            } else {
                while (VM_Long(at) != 0) at += kVMSlot;
                at += kVMSlot;
            }
            at += 2 * kVMSlot;
            break;
        default: at += kVMSlot; break;
        }
    }
}

void VM_FreeDecoded(VMDecoded* decoded) {
    if (decoded == nullptr) return;
    MEM_FREE(decoded->insns);
    MEM_FREE(decoded->byPc);
    MEM_FREE(decoded->heldData);
    MEM_FREE(decoded);
}

// ---- values abandoned by a failed run ------------------------------------------------

namespace {

// The stack before the instruction at one pc (or at the end), bottom first.
struct StackAt {
    int32_t pc;
    bool found;
    std::vector<uint8_t> classes;
};

void NoteStackAt(void* context, int32_t pc, const uint8_t* classes, int32_t depth) {
    StackAt* at = static_cast<StackAt*>(context);
    if (pc != at->pc) return;
    at->found = true;
    at->classes.assign(classes, classes + depth);
}

// The stack of `code` before the instruction at pc; false for code the
// verifier refuses or a pc it does not reach.
bool StackBefore(const VMBuffer* code, int32_t pc, std::vector<uint8_t>* classes) {
    if (code == nullptr || pc < 0 || pc >= code->Size()) return false;
    StackAt at{pc, false, {}};
    int32_t maxBytes;
    if (!VM_VerifyDepth(code->Data(), code->Size(), nullptr, 0, &maxBytes, NoteStackAt, &at) || !at.found)
        return false;
    *classes = std::move(at.classes);
    return true;
}

// Values a variable reference takes from the stack.
int32_t ReferenceValues(const uint8_t* operand) {
    uint32_t reference = Reference(operand);
    return ((reference & kVarRefNoIndex) ? 0 : 1) + ((reference & kVarRefImmediateTarget) ? 0 : 1);
}

void Drop(std::vector<uint8_t>* classes, int32_t n) {
    classes->resize(classes->size() > static_cast<size_t>(n) ? classes->size() - n : 0);
}

// What the stack holds after the instruction at pc failed: the instructions
// that fail after taking their operands have taken them (a push of a
// variable leaves a value in their place, as a built-in's call leaves its
// result); every other failure leaves the stack as it was.
void AfterFailure(const uint8_t* data, int32_t pc, std::vector<uint8_t>* classes) {
    uint32_t word = WordAt(data, pc);
    const uint8_t* operand = data + pc + 4;
    switch (VM_Opcode(word)) {
    case OP_PUSH:
        if (VM_T1(word) != VT_VAR) return;
        Drop(classes, ReferenceValues(operand));
        classes->push_back(kVMClassValue);
        return;
    case OP_POP:
        if (VM_T1(word) == VT_VAR || VM_T1(word) == VT_INT) Drop(classes, ReferenceValues(operand) + 1);
        return;
    case OP_PUSHENV: Drop(classes, 1); return;
    case OP_CALL: {
        int32_t id = static_cast<int32_t>(WordAt(operand, 0));
        if (id >= kScriptIdBase && id < kExtensionIdBase) return;
        Drop(classes, VM_Immediate(word));
        classes->push_back(kVMClassValue);
        return;
    }
    default: return;
    }
}

// Frees classes (bottom first) of a stack whose top value is at `top`.
void FreeStack(uint8_t* top, const std::vector<uint8_t>& classes) {
    std::vector<uint8_t> topFirst(classes.rbegin(), classes.rend());
    VM_FreeHeld(top, topFirst.data(), static_cast<int32_t>(topFirst.size()));
}

}  // namespace

void VM_FreeAbandonedValues(VMState* state) {
    std::vector<uint8_t> classes;
    // The innermost frame: its stack from endSp, as the failure left it.  A
    // stack overflow comes before its instruction (at a frame's start, before
    // the first), which took nothing.
    if (state->endSp != nullptr && StackBefore(state->code, state->failedPc, &classes)) {
        if (!state->failedBefore) AfterFailure(state->code->Data(), state->failedPc, &classes);
        FreeStack(state->endSp, classes);
    }
    // Each caller: its stack at its call, the arguments gone into the
    // callee's slots; its values end where the callee's frame begins.
    int32_t offset = state->frame;
    for (int32_t level = state->depth; level > 0; --level) {
        VMFrame* frame = VM_FrameAt(state, offset);
        int32_t callPc = frame->returnPc - 8;
        if (StackBefore(frame->code, callPc, &classes) && VM_Opcode(frame->code->WordAt(callPc)) == OP_CALL) {
            Drop(&classes, VM_Immediate(frame->code->WordAt(callPc)));
            FreeStack(reinterpret_cast<uint8_t*>(frame) + sizeof(VMFrame), classes);
        }
        offset = frame->outerFrame;
    }
}
