#include <cmath>
#include <cstring>

#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "script/code.h"
#include "script/vm_call.h"
#include "script/vm_decode.h"
#include "script/vm_error.h"
#include "script/vm_frame.h"
#include "script/vm_ops.h"
#include "script/vm_state.h"
#include "script/vm_steps.h"

// ---- the translated loop ---------------------------------------------------------------
//
// Runs verified code from its translation (vm_decode.h): one indirect jump
// per decoded instruction, operands read decoded, no pc or sp checks.  The
// verifier has proved what the checking loop tests before each instruction
// (no underflow, no branch outside the code, every operand in place); the
// stack's room is made once per frame, for the most the frame's code holds.
// Everything that can fail, call out or reallocate the stack goes through
// the same helpers as in the checking loop, with state->pc set first for
// the error report.  When the diagnostics start watching, or a script
// without a translation is entered, the run goes on in the checking loop.

namespace vmstep {

// What a return of ret may add below the stack the verifier counted (a
// scalar turned into a ScriptValue), and a margin.
constexpr int32_t kDecodedRoomPad = 2 * kVMValueSlot;

// No element access names this id (they name user variables only): the
// element access cache holds nothing.
constexpr int32_t kNoElementId = -1;

// An existing element of a node at a combined index, or null: what
// CVariableList::Element answers.  A positive index is split without signs
// (an unsigned division by the row width is a multiply and a shift); no
// negative index names an element.
VM_STEP ScriptValue* ExistingElementOf(VariableNode* node, int32_t index) {
    if (index <= 0) return index == 0 ? &node->value : nullptr;
    uint32_t row = static_cast<uint32_t>(index) / static_cast<uint32_t>(kArrayRowWidth);
    uint32_t column = static_cast<uint32_t>(index) - row * static_cast<uint32_t>(kArrayRowWidth);
    if (row >= static_cast<uint32_t>(node->rowCount)) return nullptr;
    const VariableRow& cells = node->rows[row];
    return column < static_cast<uint32_t>(cells.length) ? &cells.cells[column] : nullptr;
}

// The cell just past the end of an existing row when the row has room for
// it, made as the list's Place makes it (real 0, the row one longer, the
// access report cleared); null for anything else, which Place does.
VM_STEP ScriptValue* NextElementOf(VariableNode* node, int32_t index) {
    if (index <= 0) return nullptr;
    uint32_t row = static_cast<uint32_t>(index) / static_cast<uint32_t>(kArrayRowWidth);
    int32_t column = static_cast<int32_t>(static_cast<uint32_t>(index) - row * static_cast<uint32_t>(kArrayRowWidth));
    if (row >= static_cast<uint32_t>(node->rowCount)) return nullptr;
    VariableRow* cells = &node->rows[row];
    if (column != cells->length || column >= cells->capacity) return nullptr;
    ArrayAccessReport.failed = 0;
    cells->cells[column] = ScriptValue_Zero();
    cells->length = column + 1;
    return &cells->cells[column];
}

// Grows the stack until `bytes` fit below sp (and the growth margin).
__attribute__((noinline)) uint8_t* MakeRoom(VMState* state, uint8_t* sp, int32_t bytes) {
    while (sp - bytes < state->limit && !state->failed) sp = VM_GrowStack(state, sp);
    return sp;
}

// The local's node in the running frame's list, cached in its slot.
__attribute__((noinline)) VariableNode* FindLocal(VMState* state, VariableNode** slots, const VMInsn* ip) {
    VariableNode* node = state->locals->Find(ip->id);
    slots[ip->slot] = node;
    return node;
}

// A branch counted at the instruction at pc; true when it is time for the
// message pump (PumpInterval, with state->pc set first).
__attribute__((always_inline)) inline bool CountBranchAt(VMState* state, int32_t pc) {
    if (!CountBranchDue()) return false;
    state->pc = pc;
    return true;
}

// What only the checking loop reads of the running code, which the
// translated loop's calls and returns leave stale.
void SetCheckingFields(VMState* state) {
    state->codeData = state->code->Data();
    state->codeSize = state->code->Size();
    state->shapes = VM_ShapesOf(state->code);
}

// Stores the value of type t at sp into a variable or element (what
// PopVariable does when it exists); returns sp past the value.  A value
// (the usual type) is copied without the type's switch.
VM_STEP uint8_t* StoreTop(ScriptValue* element, uint8_t t, uint8_t* sp) {
    if (element->kind == VALUE_STRING && element->str != nullptr) ScriptValue_Free(element);
    if (__builtin_expect(t == VT_VAR, 1)) {
        *element = VM_Value(sp);
        return sp + kVMValueSlot;
    }
    *element = VM_SlotValue(t, sp);
    return sp + VM_SlotSize(t);
}

// The texts of a fused append (DOP_APPEND_*: `heldCount` texts, each
// followed by its add) appended to *target in place,
// true; false, with nothing changed, when the target or a value is not a
// text (the single steps then run, with their errors), or when a value after
// the first is the target's own text (which the first append changes).
__attribute__((noinline)) bool AppendInPlace(VMState* state, VariableNode** slots, ScriptValue* target,
                                             const VMInsn* ip) {
    if (target->kind != VALUE_STRING) return false;
    const char* texts[kVMFusedAppends];
    int32_t count = 0;
    for (const VMInsn* value = ip + 1; value < ip + 1 + 2 * ip->heldCount; value += 2) {
        const char* text;
        if (value->op == DOP_PUSH_STRING) {
            text = VM_StringConstant_Get(static_cast<uint32_t>(value->k));
        } else {
            VariableNode* local = nullptr;
            if (value->op == DOP_PUSH_LOCAL)
                local = slots[value->slot] != nullptr ? slots[value->slot] : FindLocal(state, slots, value);
            const ScriptValue* read = value->op == DOP_PUSH_LOCAL ? (local != nullptr ? &local->value : nullptr)
                                                                  : DirectElement(state, value->k, value->id, 0);
            if (read == nullptr || read->kind != VALUE_STRING) return false;
            text = read->str;
            if (count > 0 && text != nullptr && text == target->str) return false;
        }
        texts[count++] = text;
    }
    for (int32_t k = 0; k < count; ++k) target->str = VM_Append(target->str, texts[k]);
    target->real = 0.0;
    return true;
}

void RunDecoded(VMState* state, ScriptValue* result, const VMDecoded* decoded) {
    static const void* labels[DOP_COUNT];
    static bool built = false;
    if (!built) {
        labels[DOP_PUSH_CONST] = &&D_PUSH_CONST;
        labels[DOP_PUSH_STRING] = &&D_PUSH_STRING;
        labels[DOP_PUSH_VAR] = &&D_PUSH_VAR;
        labels[DOP_PUSH_LOCAL] = &&D_PUSH_LOCAL;
        labels[DOP_PUSH_ARG] = &&D_PUSH_ARG;
        labels[DOP_PUSH_ELEMENT] = &&D_PUSH_ELEMENT;
        labels[DOP_PUSH_NAMED] = &&D_PUSH_NAMED;
        labels[DOP_POP_VAR] = &&D_POP_VAR;
        labels[DOP_POP_ELEMENT] = &&D_POP_ELEMENT;
        labels[DOP_POP_NAMED] = &&D_POP_NAMED;
        labels[DOP_POP_LOCAL] = &&D_POP_LOCAL;
        labels[DOP_ADD] = &&D_ADD;
        labels[DOP_SUB] = &&D_SUB;
        labels[DOP_MUL] = &&D_MUL;
        labels[DOP_DIV] = &&D_DIV;
        labels[DOP_REM] = &&D_REM;
        labels[DOP_MOD] = &&D_MOD;
        labels[DOP_AND] = &&D_AND;
        labels[DOP_OR] = &&D_OR;
        labels[DOP_XOR] = &&D_XOR;
        labels[DOP_NEG] = &&D_NEG;
        labels[DOP_NOT] = &&D_NOT;
        labels[DOP_SHL] = &&D_SHL;
        labels[DOP_SHR] = &&D_SHR;
        labels[DOP_COMPARE] = &&D_COMPARE;
        labels[DOP_ADD_VV] = &&D_ADD_VV;
        labels[DOP_SUB_VV] = &&D_SUB_VV;
        labels[DOP_MUL_VV] = &&D_MUL_VV;
        labels[DOP_ADD_VV_STORE] = &&D_ADD_VV_STORE;
        labels[DOP_SUB_VV_STORE] = &&D_SUB_VV_STORE;
        labels[DOP_MUL_VV_STORE] = &&D_MUL_VV_STORE;
        labels[DOP_CONV] = &&D_CONV;
        labels[DOP_CONV_VAR_INT] = &&D_CONV_VAR_INT;
        labels[DOP_CONV_VAR_BOOL] = &&D_CONV_VAR_BOOL;
        labels[DOP_DUP] = &&D_DUP;
        labels[DOP_POPZ] = &&D_POPZ;
        labels[DOP_B] = &&D_B;
        labels[DOP_BT] = &&D_BT;
        labels[DOP_BF] = &&D_BF;
        labels[DOP_PUSHENV] = &&D_PUSHENV;
        labels[DOP_POPENV] = &&D_POPENV;
        labels[DOP_CALL] = &&D_CALL;
        labels[DOP_CALL_SCRIPT] = &&D_CALL_SCRIPT;
        labels[DOP_RET] = &&D_RET;
        labels[DOP_EXIT] = &&D_EXIT;
        labels[DOP_NOP] = &&D_NOP;
        labels[DOP_END] = &&D_END;
        labels[DOP_LOCAL_ADD_K] = &&D_LOCAL_ADD_K;
        labels[DOP_LOCAL_LT] = &&D_LOCAL_LT;
        labels[DOP_LOCAL_LE] = &&D_LOCAL_LE;
        labels[DOP_LOCAL_EQ] = &&D_LOCAL_EQ;
        labels[DOP_LOCAL_NE] = &&D_LOCAL_NE;
        labels[DOP_LOCAL_GE] = &&D_LOCAL_GE;
        labels[DOP_LOCAL_GT] = &&D_LOCAL_GT;
        labels[DOP_LOCAL_APPEND] = &&D_LOCAL_APPEND;
        labels[DOP_LOCAL_K_ADD] = &&D_LOCAL_K_ADD;
        labels[DOP_LOCAL_K_SUB] = &&D_LOCAL_K_SUB;
        labels[DOP_LOCAL_K_MUL] = &&D_LOCAL_K_MUL;
        labels[DOP_LOCAL_K_DIV] = &&D_LOCAL_K_DIV;
        labels[DOP_LOCAL_K_MOD] = &&D_LOCAL_K_MOD;
        labels[DOP_LOCAL_K_COMPARE] = &&D_LOCAL_K_COMPARE;
        labels[DOP_ARG_ADD_K] = &&D_ARG_ADD_K;
        labels[DOP_ARG_LT] = &&D_ARG_LT;
        labels[DOP_ARG_LE] = &&D_ARG_LE;
        labels[DOP_ARG_EQ] = &&D_ARG_EQ;
        labels[DOP_ARG_NE] = &&D_ARG_NE;
        labels[DOP_ARG_GE] = &&D_ARG_GE;
        labels[DOP_ARG_GT] = &&D_ARG_GT;
        labels[DOP_K_ADD] = &&D_K_ADD;
        labels[DOP_K_SUB] = &&D_K_SUB;
        labels[DOP_K_MUL] = &&D_K_MUL;
        labels[DOP_K_DIV] = &&D_K_DIV;
        labels[DOP_K_MOD] = &&D_K_MOD;
        labels[DOP_K_COMPARE] = &&D_K_COMPARE;
        labels[DOP_K_INDEX] = &&D_K_INDEX;
        labels[DOP_K_INDEX_PUSH] = &&D_K_INDEX_PUSH;
        labels[DOP_K_INDEX_POP] = &&D_K_INDEX_POP;
        labels[DOP_K_INDEX_PUSH_ADD] = &&D_K_INDEX_PUSH_ADD;
        labels[DOP_LOCAL_INTO_ELEMENT] = &&D_LOCAL_INTO_ELEMENT;
        labels[DOP_LOCAL_PLUS_ELEMENT] = &&D_LOCAL_PLUS_ELEMENT;
        labels[DOP_APPEND_LOCAL] = &&D_APPEND_LOCAL;
        labels[DOP_APPEND_NAMED] = &&D_APPEND_NAMED;
        labels[DOP_APPEND_TARGET] = &&D_APPEND_TARGET;
        labels[DOP_APPEND_ELEMENT] = &&D_APPEND_ELEMENT;
        for (const void* label : labels) {
            if (label == nullptr) __builtin_trap();  // an operation without its case
        }
        built = true;
    }

    const VMInsn* ip = nullptr;
    uint8_t* sp = VM_InitialSp(state);
    VariableNode** slots = nullptr;
    VariableNode* node = nullptr;
    ScriptValue* value = nullptr;
    // The variable the last element access found, by target and id.  Only a
    // call out of the loop (a helper, the pump, a script's call or return)
    // can create or free a variable, or change self, other or the locals
    // that the target names: each forgets it.
    int32_t elementTarget = 0, elementId = kNoElementId;
    VariableNode* elementNode = nullptr;
    const ArgumentSlot* argument = nullptr;
    const CCode* script = nullptr;
    const VMDecoded* callee = nullptr;
    int32_t depthBefore = 0;
    double left = 0, right = 0, real = 0;
    uint8_t* end = nullptr;
    bool flag = false;
    int32_t index = 0;
    ScriptValue copy{};

// Runs a helper that may fail, call out or move the stack.
#define PROTECT(call)                                   \
    do {                                                \
        state->pc = ip->pc;                             \
        sp = (call);                                    \
        if (state->failed) goto done;                   \
        slots = g_localSlots + state->slotBase;         \
        elementId = kNoElementId;                       \
    } while (0)
#define TYPES() (ip->types)
#define T1() static_cast<uint8_t>(ip->types & 15)
#define NEXT() goto* ip->handler
#define STEP()  \
    do {        \
        ++ip;   \
        NEXT(); \
    } while (0)
// A taken branch: a jump of its own (not a conditional move), so that the
// next instruction's address never waits for the condition.
#define BRANCH_TAKEN()  \
    do {                \
        ip = ip->jump;  \
        NEXT();         \
    } while (0)
#define LOCAL_NODE() LOCAL_NODE_OF(ip)
#define LOCAL_NODE_OF(insn) (slots[(insn)->slot] != nullptr ? slots[(insn)->slot] : FindLocal(state, slots, (insn)))
// The node of user variable `variable` of an element access of target
// `where`, from the last access when it named the same; the general path
// `general` when the variable does not exist in a list the loop reads
// directly.
#define ELEMENT_NODE(where, variable, general)                                         \
    do {                                                                               \
        int32_t target_ = (where), id_ = (variable);                                   \
        if (id_ == elementId && target_ == elementTarget) {                            \
            node = elementNode;                                                        \
        } else {                                                                       \
            CVariableList* list_ = DirectList(state, target_, id_);                    \
            node = list_ != nullptr ? list_->Find(id_) : nullptr;                      \
            if (node == nullptr) goto general;                                         \
            elementTarget = target_;                                                   \
            elementId = id_;                                                           \
            elementNode = node;                                                        \
        }                                                                              \
    } while (0)
// The existing element (in `value`, null if none) of a fused index step
// `insn` (push.e K  push.v L  conv.v.i  and K's element access): to
// `noIndex` when L is not a real, to `noVariable` when K's variable does not
// exist in a list the loop reads directly.
#define INDEXED_ELEMENT(insn, noIndex, noVariable)                            \
    node = LOCAL_NODE_OF(insn);                                               \
    if (node == nullptr || node->value.kind != VALUE_REAL) goto noIndex;      \
    index = int_math::TruncToInt32(node->value.real);                         \
    ELEMENT_NODE((insn)->k, (insn)->element, noVariable);                     \
    value = ExistingElementOf(node, index)
// The message pump (what it runs may move the slots); the run ends when it failed.
#define PUMP()                                      \
    do {                                            \
        PumpInterval(state);                        \
        if (state->failed) goto done;               \
        slots = g_localSlots + state->slotBase;     \
        elementId = kNoElementId;                   \
    } while (0)

    // The translation's cases, once per translation.
    if (!decoded->bound) {
        VMDecoded* writable = const_cast<VMDecoded*>(decoded);
        for (int32_t k = 0; k <= writable->count; ++k) writable->insns[k].handler = labels[writable->insns[k].op];
        writable->bound = true;
    }
    state->slotBase = OpenSlots(decoded->slotCount);
    slots = g_localSlots + state->slotBase;
    ip = decoded->insns;
    goto enter;

// A frame (or the run) starts on the translation `decoded` at its first instruction.
enter:
    if (__builtin_expect(sp - decoded->maxBytes - kDecodedRoomPad < state->limit, 0)) {
        state->pc = ip->pc;
        sp = MakeRoom(state, sp, decoded->maxBytes + kDecodedRoomPad);
        if (state->failed) goto done;
        slots = g_localSlots + state->slotBase;
        if (state->watching) goto handoff;
    }
    NEXT();

// The diagnostics watch from here on: the checking loop goes on at ip.
handoff:
    SetCheckingFields(state);
    Run(state, result, ip->pc, sp);
    return;
// A script without a translation was entered: the checking loop runs it.
handoff_at_start:
    SetCheckingFields(state);
    Run(state, result, 0, sp);
    return;

D_PUSH_CONST:
    sp -= kVMSlot;
    VM_Long(sp) = static_cast<int64_t>(ip->bits);
    STEP();
D_PUSH_STRING:
    sp -= kVMSlot;
    VM_String(sp) = ScriptValue_DupText(VM_StringConstant_Get(static_cast<uint32_t>(ip->k)));
    STEP();
D_PUSH_VAR:
    PROTECT(PushVariable(ip->word, sp, ip->operand, state));
    STEP();
D_PUSH_LOCAL:
    node = LOCAL_NODE();
    if (node == nullptr) goto D_PUSH_VAR;
    sp -= kVMValueSlot;
    VM_Value(sp) = CopyOf(&node->value);
    STEP();
D_PUSH_ARG:
    // argumentN reads its slot (`slot`, resolved by the translation).
    argument = &g_argumentSlot[ip->slot];
    sp -= kVMValueSlot;
    VM_Value(sp) = ArgumentValue(argument);
    STEP();
D_POP_VAR:
    PROTECT(PopVariable(ip->word, sp, ip->operand, state));
    STEP();
D_PUSH_ELEMENT:
    // An element that exists, of a list the loop reads directly (as PushVariable).
    ELEMENT_NODE(VM_Int(sp + kVMSlot), ip->id, D_PUSH_VAR);
    value = ExistingElementOf(node, VM_Int(sp));
    if (value == nullptr) goto D_PUSH_VAR;
    sp -= kVMValueSlot - 2 * kVMSlot;
    VM_Value(sp) = CopyOf(value);
    STEP();
D_PUSH_NAMED:
    // A variable that exists, of a list the loop reads directly (as PushVariable).
    value = DirectElement(state, ip->k, ip->id, 0);
    if (value == nullptr) goto D_PUSH_VAR;
    sp -= kVMValueSlot;
    VM_Value(sp) = CopyOf(value);
    STEP();
D_POP_NAMED:
    // A variable that exists, of a list the loop writes directly (as PopVariable).
    value = DirectElement(state, ip->k, ip->id, 0);
    if (value == nullptr) goto D_POP_VAR;
    sp = StoreTop(value, static_cast<uint8_t>(ip->types >> 4), sp);
    STEP();
D_POP_ELEMENT:
    // An element that exists, of a list the loop writes directly (as PopVariable).
    ELEMENT_NODE(VM_Int(sp + kVMSlot), ip->id, D_POP_VAR);
    value = ExistingElementOf(node, VM_Int(sp));
    if (value == nullptr) {
        value = NextElementOf(node, VM_Int(sp));
        if (value == nullptr) goto D_POP_VAR;
    }
    sp = StoreTop(value, static_cast<uint8_t>(ip->types >> 4), sp + 2 * kVMSlot);
    STEP();
D_POP_LOCAL:
    node = LOCAL_NODE();
    if (node == nullptr) goto D_POP_VAR;
    sp = StoreTop(&node->value, static_cast<uint8_t>(ip->types >> 4), sp);
    STEP();
D_ADD_VV:
    if (!RealPair(sp)) goto D_ADD;
    sp += kVMValueSlot;
    VM_Value(sp) = ScriptValue{VALUE_REAL, nullptr, VM_Value(sp).real + VM_Value(sp - kVMValueSlot).real};
    STEP();
D_SUB_VV:
    if (!RealPair(sp)) goto D_SUB;
    sp += kVMValueSlot;
    VM_Value(sp) = ScriptValue{VALUE_REAL, nullptr, VM_Value(sp).real - VM_Value(sp - kVMValueSlot).real};
    STEP();
D_MUL_VV:
    if (!RealPair(sp)) goto D_MUL;
    sp += kVMValueSlot;
    VM_Value(sp) = ScriptValue{VALUE_REAL, nullptr, VM_Value(sp).real * VM_Value(sp - kVMValueSlot).real};
    STEP();
// add/sub/mul.v.v of two reals, then pop.v.v of a local that exists: the
// result straight into the local.
D_ADD_VV_STORE:
    if (!RealPair(sp)) goto D_ADD;
    real = VM_Value(sp + kVMValueSlot).real + VM_Value(sp).real;
    goto store_vv;
D_SUB_VV_STORE:
    if (!RealPair(sp)) goto D_SUB;
    real = VM_Value(sp + kVMValueSlot).real - VM_Value(sp).real;
    goto store_vv;
D_MUL_VV_STORE:
    if (!RealPair(sp)) goto D_MUL;
    real = VM_Value(sp + kVMValueSlot).real * VM_Value(sp).real;
store_vv:
    node = LOCAL_NODE();
    if (node == nullptr) {
        sp += kVMValueSlot;
        VM_Value(sp) = ScriptValue{VALUE_REAL, nullptr, real};
        STEP();
    }
    if (node->value.kind == VALUE_STRING && node->value.str != nullptr) ScriptValue_Free(&node->value);
    node->value = ScriptValue{VALUE_REAL, nullptr, real};
    sp += 2 * kVMValueSlot;
    ip += 2;
    NEXT();
D_ADD:
    if (TYPES() == (VT_INT << 4 | VT_INT)) {
        VM_Int(sp + kVMSlot) = static_cast<int32_t>(uint32_t(VM_Int(sp + kVMSlot)) + uint32_t(VM_Int(sp)));
        sp += kVMSlot;
        STEP();
    }
    if (TYPES() == (VT_DOUBLE << 4 | VT_DOUBLE)) {
        VM_Double(sp + kVMSlot) += VM_Double(sp);
        sp += kVMSlot;
        STEP();
    }
    if (FastPair(TYPES(), sp, &left, &right, &end)) {
        sp = FastReal(TYPES(), end, left + right);
        STEP();
    }
    PROTECT(DoAdd(TYPES(), sp, state));
    STEP();
D_SUB:
    if (TYPES() == (VT_INT << 4 | VT_INT)) {
        VM_Int(sp + kVMSlot) = static_cast<int32_t>(uint32_t(VM_Int(sp + kVMSlot)) - uint32_t(VM_Int(sp)));
        sp += kVMSlot;
        STEP();
    }
    if (TYPES() == (VT_DOUBLE << 4 | VT_DOUBLE)) {
        VM_Double(sp + kVMSlot) -= VM_Double(sp);
        sp += kVMSlot;
        STEP();
    }
    if (FastPair(TYPES(), sp, &left, &right, &end)) {
        sp = FastReal(TYPES(), end, left - right);
        STEP();
    }
    PROTECT(DoSub(TYPES(), sp, state));
    STEP();
D_MUL:
    if (TYPES() == (VT_DOUBLE << 4 | VT_DOUBLE)) {
        VM_Double(sp + kVMSlot) *= VM_Double(sp);
        sp += kVMSlot;
        STEP();
    }
    if (FastPair(TYPES(), sp, &left, &right, &end)) {
        sp = FastReal(TYPES(), end, left * right);
        STEP();
    }
    PROTECT(DoMul(TYPES(), sp, state));
    STEP();
D_DIV:
    if (FastPair(TYPES(), sp, &left, &right, &end) && std::fabs(right) >= kVMDivideByZeroLimit) {
        sp = FastReal(TYPES(), end, left / right);
        STEP();
    }
    PROTECT(DoDiv(TYPES(), sp, state));
    STEP();
D_REM:
    PROTECT(DoRem(TYPES(), sp, state));
    STEP();
D_MOD:
    if (FastPair(TYPES(), sp, &left, &right, &end) && std::fabs(right) >= kVMDivideByZeroLimit) {
        sp = FastReal(TYPES(), end, VM_RealRemainder(left, right));
        STEP();
    }
    PROTECT(DoMod(TYPES(), sp, state));
    STEP();
D_AND:
    PROTECT(DoAnd(TYPES(), sp, state));
    STEP();
D_OR:
    PROTECT(DoOr(TYPES(), sp, state));
    STEP();
D_XOR:
    PROTECT(DoXor(TYPES(), sp, state));
    STEP();
D_NEG:
    PROTECT(DoNeg(TYPES(), sp, state));
    STEP();
D_NOT:
    PROTECT(DoNot(TYPES(), sp, state));
    STEP();
D_SHL:
    PROTECT(DoShl(TYPES(), sp, state));
    STEP();
D_SHR:
    PROTECT(DoShr(TYPES(), sp, state));
    STEP();
D_COMPARE:
    if (FastPair(TYPES(), sp, &left, &right, &end)) {
        sp = end - kVMSlot;
        VM_Long(sp) = VM_TestDifference(ip->code, left - right) ? 1 : 0;
        STEP();
    }
    PROTECT(DoSet(TYPES(), sp, ip->code, state));
    STEP();
D_CONV_VAR_INT:
    if (VM_Value(sp).kind == VALUE_REAL) {
        int32_t converted = int_math::TruncToInt32(VM_Value(sp).real);
        sp += kVMValueSlot - kVMSlot;
        VM_Long(sp) = 0;
        VM_Int(sp) = converted;
        STEP();
    }
    goto D_CONV;
D_CONV_VAR_BOOL:
    if (VM_Value(sp).kind == VALUE_REAL) {
        flag = std::fabs(VM_Value(sp).real) > 0.5;
        sp += kVMValueSlot - kVMSlot;
        VM_Long(sp) = flag ? 1 : 0;
        STEP();
    }
    goto D_CONV;
D_CONV:
    PROTECT(DoConv(TYPES(), sp, state));
    STEP();
D_DUP:
    PROTECT(Duplicate(ip->word, sp, state));
    ++ip;
    if (__builtin_expect(state->watching, 0)) goto handoff;
    NEXT();
D_POPZ:
    sp = Drop(T1(), sp);
    STEP();
D_B:
    if (CountBranchAt(state, ip->pc)) PUMP();
    ip = ip->jump;
    NEXT();
D_BT:
    if (CountBranchAt(state, ip->pc)) PUMP();
    sp += kVMSlot;
    if (VM_Bool(sp - kVMSlot)) BRANCH_TAKEN();
    STEP();
D_BF:
    if (CountBranchAt(state, ip->pc)) PUMP();
    sp += kVMSlot;
    if (!VM_Bool(sp - kVMSlot)) BRANCH_TAKEN();
    STEP();
D_PUSHENV:
    PROTECT(VM_PushEnv(sp, state, &flag));
    ip = flag ? ip->jump : ip + 1;
    NEXT();
D_POPENV:
    PROTECT(VM_PopEnv(TYPES(), sp, state, &flag));
    ip = flag ? ip->jump : ip + 1;
    NEXT();
D_CALL:
    depthBefore = state->depth;
    PROTECT(DoCall(ip->word, sp, ip->operand, ip[1].pc, state));
    if (state->depth == depthBefore) STEP();
    // A script frame was opened: its code from the start.
    VM_KeepResume(VM_FrameAt(state, state->frame), ip + 1, decoded, state->slotBase);
    decoded = VM_DecodedOf(state->code);
    if (!decoded->verified) goto handoff_at_start;
    flag = false;
    goto entered;
D_CALL_SCRIPT:
    script = VM_ScriptCode(ip->id - kScriptIdBase);
    if (script == nullptr || script->Code() == nullptr || script->Code()->Size() == 0) goto D_CALL;
    callee = VM_DecodedOf(script->Code());
    if (!callee->verified) goto D_CALL;
    state->pc = ip->pc;
    sp = VM_EnterScriptFast(script, sp, ip->k, ip[1].pc, state, callee->maxBytes + kDecodedRoomPad, &flag);
    // The fast form opened the frame with the callee's room below it: nothing can have failed.
    if (!flag && state->failed) goto done;
    // sp is the frame.
    VM_KeepResume(reinterpret_cast<VMFrame*>(sp), ip + 1, decoded, state->slotBase);
    decoded = callee;
// flag: the frame already has the room the translation needs.
entered:
    if (__builtin_expect(!decoded->bound, 0)) {
        VMDecoded* writable = const_cast<VMDecoded*>(decoded);
        for (int32_t k = 0; k <= writable->count; ++k) writable->insns[k].handler = labels[writable->insns[k].op];
        writable->bound = true;
    }
    state->slotBase = OpenSlots(decoded->slotCount);
    slots = g_localSlots + state->slotBase;
    elementId = kNoElementId;
    ip = decoded->insns;
    if (flag) NEXT();
    goto enter;
D_RET:
    if (ip->held != nullptr) VM_FreeHeld(sp + VM_SlotSize(T1()), ip->held, ip->heldCount);
    if (state->depth == 0) {
        sp = VM_ToValue(T1(), sp);
        goto done;
    }
    if (T1() != VT_VAR) sp = VM_ToValue(T1(), sp);
    sp = VM_LeaveFrameFast(sp, state, &ip, &decoded, &index);
    goto leave;
D_EXIT:
    if (ip->held != nullptr) VM_FreeHeld(sp, ip->held, ip->heldCount);
    if (state->depth == 0) {
        state->exited = true;
        goto done;
    }
    goto exit_frame;
D_END:
    if (ip->held != nullptr) {
        // The end at depth 0 leaves its top value as the result.
        flag = state->depth == 0;
        VM_FreeHeld(flag ? sp + kVMValueSlot : sp, ip->held + flag, ip->heldCount - flag);
    }
    if (state->depth == 0) goto done;
    // A called script ran out of code: it returns real 0.
    goto exit_frame;
D_NOP:
    STEP();

// exit, or the code's end, closes a called script's frame: the caller gets real 0.
exit_frame:
    state->pc = ip->pc;
    VM_TakeResume(VM_FrameAt(state, state->frame), &ip, &decoded, &index);
    sp = VM_ExitFrame(sp, state);
    if (state->failed) goto done;
    goto leave;
// A frame was closed: ip, decoded and index (the slot base) are the caller's
// resume point (at state->pc of its code).
leave:
    g_localSlotTop = state->slotBase;
    state->slotBase = index;
    slots = g_localSlots + index;
    elementId = kNoElementId;
    NEXT();

// ---- fused sequences: the first instruction alone when the values do not allow them ----
D_LOCAL_ADD_K:
    node = LOCAL_NODE();
    if (node == nullptr || node->value.kind != VALUE_REAL) goto D_PUSH_LOCAL;
    node->value.real += ip->real;
    ip += kSpanLocalAddK;
    NEXT();
// A local or an argument compared with K, and the branch (epsilon as in VM_TestDifference).
#define LOCAL_REAL()                                                                   \
    node = LOCAL_NODE();                                                               \
    if (node == nullptr || node->value.kind != VALUE_REAL) goto D_PUSH_LOCAL;          \
    real = node->value.real - ip->real
#define ARG_REAL()                                                                     \
    argument = &g_argumentSlot[ip->slot];                                              \
    if (argument->kind == VALUE_STRING) goto D_PUSH_ARG;                               \
    real = argument->real - ip->real
#define COMPARE_BRANCH(test)                                      \
    if (CountBranchAt(state, ip->pc)) PUMP();                     \
    if ((test) != ip->branchOnFalse) BRANCH_TAKEN();              \
    ip += 4;                                                      \
    NEXT()
D_LOCAL_LT:
    LOCAL_REAL();
    COMPARE_BRANCH(real < -g_VMEpsilon);
D_LOCAL_LE:
    LOCAL_REAL();
    COMPARE_BRANCH(real <= g_VMEpsilon);
D_LOCAL_EQ:
    LOCAL_REAL();
    COMPARE_BRANCH(-g_VMEpsilon < real && real < g_VMEpsilon);
D_LOCAL_NE:
    LOCAL_REAL();
    COMPARE_BRANCH(real < -g_VMEpsilon || real > g_VMEpsilon);
D_LOCAL_GE:
    LOCAL_REAL();
    COMPARE_BRANCH(real >= -g_VMEpsilon);
D_LOCAL_GT:
    LOCAL_REAL();
    COMPARE_BRANCH(real > g_VMEpsilon);
D_ARG_LT:
    ARG_REAL();
    COMPARE_BRANCH(real < -g_VMEpsilon);
D_ARG_LE:
    ARG_REAL();
    COMPARE_BRANCH(real <= g_VMEpsilon);
D_ARG_EQ:
    ARG_REAL();
    COMPARE_BRANCH(-g_VMEpsilon < real && real < g_VMEpsilon);
D_ARG_NE:
    ARG_REAL();
    COMPARE_BRANCH(real < -g_VMEpsilon || real > g_VMEpsilon);
D_ARG_GE:
    ARG_REAL();
    COMPARE_BRANCH(real >= -g_VMEpsilon);
D_ARG_GT:
    ARG_REAL();
    COMPARE_BRANCH(real > g_VMEpsilon);
#undef LOCAL_REAL
#undef ARG_REAL
#undef COMPARE_BRANCH
D_LOCAL_APPEND:
    node = LOCAL_NODE();
    if (node == nullptr || node->value.kind != VALUE_STRING) goto D_PUSH_LOCAL;
    // The local's text is its own (every push copies it): appended in place.
    node->value.str = VM_Append(node->value.str, VM_StringConstant_Get(static_cast<uint32_t>(ip->k)));
    node->value.real = 0.0;
    ip += kSpanLocalAppend;
    NEXT();
// push.v X, texts and adds, X's target and index again, pop.v.v X: the
// texts appended to X's own text, which grows in place (a text built by n
// appends costs time linear in its length); the push alone when X does not
// exist in a list the loop reads directly or a value is not a text.
D_APPEND_LOCAL:
    node = LOCAL_NODE();
    if (node == nullptr || !AppendInPlace(state, slots, &node->value, ip)) goto D_PUSH_LOCAL;
    ip = ip->jump;
    NEXT();
D_APPEND_NAMED:
    value = DirectElement(state, ip->k, ip->id, 0);
    if (value == nullptr || !AppendInPlace(state, slots, value, ip)) goto D_PUSH_NAMED;
    ip = ip->jump;
    NEXT();
D_APPEND_TARGET:
    value = DirectElement(state, VM_Int(sp), ip->id, 0);
    if (value == nullptr || !AppendInPlace(state, slots, value, ip)) goto D_PUSH_VAR;
    sp += kVMSlot;
    ip = ip->jump;
    NEXT();
D_APPEND_ELEMENT:
    ELEMENT_NODE(VM_Int(sp + kVMSlot), ip->id, D_PUSH_VAR);
    value = ExistingElementOf(node, VM_Int(sp));
    if (value == nullptr || !AppendInPlace(state, slots, value, ip)) goto D_PUSH_ELEMENT;
    sp += 2 * kVMSlot;
    ip = ip->jump;
    NEXT();
// push.v L  push.e K  and an operation: L's value and K, the result pushed.
#define LOCAL_K(check)                                                          \
    node = LOCAL_NODE();                                                        \
    if (node == nullptr || node->value.kind != VALUE_REAL || (check)) goto D_PUSH_LOCAL; \
    left = node->value.real;                                                    \
    right = ip->real
#define PUSH_REAL(r)                                          \
    do {                                                      \
        sp -= kVMValueSlot;                                   \
        VM_Value(sp) = ScriptValue{VALUE_REAL, nullptr, (r)}; \
        ip += kSpanLocalK;                                    \
        NEXT();                                               \
    } while (0)
D_LOCAL_K_ADD:
    LOCAL_K(false);
    PUSH_REAL(left + right);
D_LOCAL_K_SUB:
    LOCAL_K(false);
    PUSH_REAL(left - right);
D_LOCAL_K_MUL:
    LOCAL_K(false);
    PUSH_REAL(left * right);
D_LOCAL_K_DIV:
    LOCAL_K(ip->k == 0);
    PUSH_REAL(left / right);
D_LOCAL_K_MOD:
    LOCAL_K(ip->k == 0);
    PUSH_REAL(VM_RealRemainderByWhole(left, ip->k));
D_LOCAL_K_COMPARE:
    LOCAL_K(false);
    sp -= kVMSlot;
    VM_Long(sp) = VM_TestDifference(ip->code, left - right) ? 1 : 0;
    ip += kSpanLocalK;
    NEXT();
#undef LOCAL_K
#undef PUSH_REAL
D_ARG_ADD_K:
    argument = &g_argumentSlot[ip->slot];
    if (argument->kind == VALUE_STRING) goto D_PUSH_ARG;
    sp -= kVMValueSlot;
    VM_Value(sp) = ScriptValue{VALUE_REAL, nullptr, argument->real + ip->real};
    ip += kSpanArgumentAddK;
    NEXT();
// push.e K and an operation on the real variable below: in place.
#define K_ON_TOP(check)                                                 \
    value = &VM_Value(sp);                                              \
    if (value->kind != VALUE_REAL || (check)) goto D_PUSH_CONST;        \
    left = value->real;                                                 \
    right = ip->real
D_K_ADD:
    K_ON_TOP(false);
    real = left + right;
    goto k_store;
D_K_SUB:
    K_ON_TOP(false);
    real = left - right;
    goto k_store;
D_K_MUL:
    K_ON_TOP(false);
    real = left * right;
    goto k_store;
D_K_DIV:
    K_ON_TOP(ip->k == 0);
    real = left / right;
    goto k_store;
D_K_MOD:
    K_ON_TOP(ip->k == 0);
    real = VM_RealRemainderByWhole(left, ip->k);
    goto k_store;
D_K_COMPARE:
    K_ON_TOP(false);
    sp += kVMValueSlot - kVMSlot;
    VM_Long(sp) = VM_TestDifference(ip->code, left - right) ? 1 : 0;
    ip += kSpanK;
    NEXT();
#undef K_ON_TOP
k_store:
    value->real = real;
    // A pop.v.v of a local follows: stored at once when the local exists.
    if (ip->slot >= 0) {
        node = LOCAL_NODE();
        if (node != nullptr) {
            sp = StoreTop(&node->value, VT_VAR, sp);
            ip += kSpanK + 1;
            NEXT();
        }
    }
    ip += kSpanK;
    NEXT();
D_K_INDEX:
    node = LOCAL_NODE();
    if (node == nullptr || node->value.kind != VALUE_REAL) goto D_PUSH_CONST;
    sp -= 2 * kVMSlot;
    VM_Long(sp + kVMSlot) = ip->k;
    VM_Long(sp) = 0;
    VM_Int(sp) = int_math::TruncToInt32(node->value.real);
    ip += kSpanIndex;
    NEXT();
// push.e K  push.v L  conv.v.i  and the element push or pop of K's
// variable at L: the element reached without the target and index going
// through the stack; the index step alone when either part would leave
// the fast path.
D_K_INDEX_PUSH:
    INDEXED_ELEMENT(ip, D_PUSH_CONST, D_K_INDEX);
    if (value == nullptr) goto D_K_INDEX;
    sp -= kVMValueSlot;
    VM_Value(sp) = CopyOf(value);
    ip += kSpanIndex + 1;
    NEXT();
D_K_INDEX_POP:
    INDEXED_ELEMENT(ip, D_PUSH_CONST, D_K_INDEX);
    if (value == nullptr) value = NextElementOf(node, index);
    if (value == nullptr) goto D_K_INDEX;
    sp = StoreTop(value, static_cast<uint8_t>(ip[kSpanIndex].types >> 4), sp);
    ip += kSpanIndex + 1;
    NEXT();
// DOP_K_INDEX_PUSH whose element an add.v.v adds to the real below it,
// the sum stored into a local (DOP_ADD_VV_STORE): the sum goes straight
// into the local; the element push alone when any part would leave its
// fast path.
D_K_INDEX_PUSH_ADD:
    INDEXED_ELEMENT(ip, D_PUSH_CONST, D_K_INDEX);
    if (value == nullptr || value->kind != VALUE_REAL || VM_Value(sp).kind != VALUE_REAL) goto D_K_INDEX_PUSH;
    node = LOCAL_NODE_OF(ip + kSpanIndex + 1);
    if (node == nullptr) goto D_K_INDEX_PUSH;
    real = VM_Value(sp).real + value->real;
    if (node->value.kind == VALUE_STRING && node->value.str != nullptr) ScriptValue_Free(&node->value);
    node->value = ScriptValue{VALUE_REAL, nullptr, real};
    sp += kVMValueSlot;
    ip += kSpanIndex + 1 + 2;
    NEXT();
// push.v L and DOP_K_INDEX_PUSH_ADD: L's real plus the element's straight
// into the stored local; L's push alone when anything would leave the
// fast path.
D_LOCAL_PLUS_ELEMENT:
    node = LOCAL_NODE();
    if (node == nullptr || node->value.kind != VALUE_REAL) goto D_PUSH_LOCAL;
    left = node->value.real;
    INDEXED_ELEMENT(ip + 1, D_PUSH_LOCAL, D_PUSH_LOCAL);
    if (value == nullptr || value->kind != VALUE_REAL) goto D_PUSH_LOCAL;
    node = LOCAL_NODE_OF(ip + 1 + kSpanIndex + 1);
    if (node == nullptr) goto D_PUSH_LOCAL;
    real = left + value->real;
    if (node->value.kind == VALUE_STRING && node->value.str != nullptr) ScriptValue_Free(&node->value);
    node->value = ScriptValue{VALUE_REAL, nullptr, real};
    ip += 1 + kSpanIndex + 1 + 2;
    NEXT();
// push.v L and DOP_K_INDEX_POP of that value: a copy of L straight into
// the element (made before the element's old value is freed: L may be that
// element); L's push alone when the index step would leave its fast path.
D_LOCAL_INTO_ELEMENT:
    node = LOCAL_NODE();
    if (node == nullptr) goto D_PUSH_LOCAL;
    copy = CopyOf(&node->value);
    INDEXED_ELEMENT(ip + 1, drop_copy, drop_copy);
    if (value == nullptr) value = NextElementOf(node, index);
    if (value == nullptr) goto drop_copy;
    if (value->kind == VALUE_STRING && value->str != nullptr) ScriptValue_Free(value);
    *value = copy;
    ip += 1 + kSpanIndex + 1;
    NEXT();
drop_copy:
    ScriptValue_Free(&copy);
    goto D_PUSH_LOCAL;

done:
    state->endSp = sp;
    TakeResult(state, sp, result);
#undef PROTECT
#undef TYPES
#undef T1
#undef NEXT
#undef STEP
#undef LOCAL_NODE
#undef LOCAL_NODE_OF
#undef INDEXED_ELEMENT
#undef ELEMENT_NODE
#undef PUMP
}

}  // namespace vmstep
