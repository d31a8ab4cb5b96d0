#include "script/vm_exec.h"

#include <cmath>
#include <cstring>

#include "foundation/console.h"
#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "platform/message_pump.h"
#include "script/code.h"
#include "script/function_table.h"
#include "script/instance_lookup.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "script/vm_buffer.h"
#include "script/vm_call.h"
#include "script/vm_decode.h"
#include "script/vm_debug.h"
#include "script/vm_error.h"
#include "script/vm_frame.h"
#include "script/vm_ops.h"
#include "script/vm_state.h"
#include "script/vm_steps.h"

using namespace vmstep;

int32_t g_VMArgumentCount = 0;
VMLocalsPool g_VMLocals = {nullptr, 0, 0};
bool g_VMTrace = false;

namespace vmstep {

uint32_t g_branchCount = 0;
uint32_t g_branchesLeft = kVMPumpInterval;
bool g_lastRunFailed = false;
// Branches still allowed, checked at each pump; 0 for no limit.
uint64_t g_branchBudget = 0;
uint64_t g_branchesSinceBudget = 0;

// Every kVMPumpInterval branches: the platform's messages, and the budget.
__attribute__((noinline)) void PumpInterval(VMState* state) {
    Platform_ProcessMessages();
    if (g_branchBudget == 0) return;
    g_branchesSinceBudget += kVMPumpInterval;
    if (g_branchesSinceBudget >= g_branchBudget) VM_Error(state, "Branch budget exhausted");
}

// Counts a branch; true when the run must end (a silenced error failed it).
__attribute__((always_inline)) inline bool CountBranch(VMState* state) {
    if (!CountBranchDue()) return false;
    PumpInterval(state);
    return state->failed;
}


// One stack block per run nesting level, kept between runs.
uint8_t* g_stackBlocks[kVMMaxNestedRuns];
int32_t g_stackSizes[kVMMaxNestedRuns];
int32_t g_runLevel = 0;

// ---- variables -------------------------------------------------------------------

const char* VariableName(int32_t id) { return VariableList_NameOf(id); }


bool ReadByTarget(VMState* state, int32_t target, int32_t id, int32_t index, ScriptValue* out) {
    switch (target) {
    case -1: return Variable_GetValue(state->self, id, index, out);
    case -2: return Variable_GetValue(state->other, id, index, out);
    case -4: return true;  // noone: real 0, no error
    case -5: return Variable_Global_GetValue(id, index, out);
    case -6:
        if (Variable_IsGlobalVar(id)) return Variable_Global_GetValue(id, index, out);
        return Variable_GetValue(state->self, id, index, out);
    case -7: return state->locals->Get(id, index, out);
    default: return Variable_GetValueOf(target, id, index, out);
    }
}

bool WriteByTarget(VMState* state, int32_t target, int32_t id, int32_t index, const ScriptValue* value) {
    switch (target) {
    case -1: return Variable_SetValue(state->self, id, index, value);
    case -2: return Variable_SetValue(state->other, id, index, value);
    case -4: return true;
    case -5: Variable_Global_SetValue(id, index, value); return true;
    case -6:
        if (!Variable_IsGlobalVar(id)) return Variable_SetValue(state->self, id, index, value);
        Variable_Global_SetValue(id, index, value);
        return true;
    case -7: VM_WritableLocals(state)->Set(id, index, value); return true;
    default: return Variable_SetValueOf(target, id, index, value);
    }
}

// Pops what a variable reference takes from the stack: the index (unless
// bit 31) on top, then the target (unless bit 29).
uint8_t* PopReference(uint32_t word, uint32_t reference, uint8_t* sp, int32_t* target, int32_t* index) {
    *index = 0;
    if (!(reference & kVarRefNoIndex)) {
        *index = VM_Int(sp);
        sp += kVMSlot;
    }
    if (reference & kVarRefImmediateTarget) {
        *target = VM_Immediate(word);
    } else {
        *target = VM_Int(sp);
        sp += kVMSlot;
    }
    if (reference & kVarRefInstanceBase) *target += kVarRefInstanceOffset;
    return sp;
}

uint32_t Reference(const uint8_t* operand) {
    uint32_t reference;
    memcpy(&reference, operand, sizeof(reference));
    return reference;
}


// ---- argument variables ---------------------------------------------------------------
//
// argument0 .. argument15 and argument[i] only read their slot, whatever the
// instance, so through targets -1, -2 and -6 (never a globalvar below
// kUserVariableBase) the VM reads the slot itself, as the getter copies it.

// The slot a push of (target, id, index) reads, or null for the general path.
inline const ArgumentSlot* ArgumentSlotOf(int32_t target, int32_t id, int32_t index) {
    if (id >= kUserVariableDispatch || (target != -6 && target != -1 && target != -2)) return nullptr;
    int32_t slot = Variable_BuiltIn_ArgumentSlot(id);
    if (slot < 0) return nullptr;
    if (slot == kBuiltInArgumentIndexed) slot = index >= 0 && index < kArgumentSlotCount ? index : 0;
    return &g_argumentSlot[slot];
}

// A copy of the slot's text as the slot holds it: null stays null, an
// empty text stays an empty block.
char* CopySlotText(const char* text) {
    if (text == nullptr) return nullptr;
    size_t bytes = strlen(text) + 1;
    char* copy = static_cast<char*>(MEM_ALLOC_NOCLEAR(bytes));
    memcpy(copy, text, bytes);
    return copy;
}


// The variable accesses of the per-instruction trace, out of the way of
// the code around them.
__attribute__((noinline, cold)) void TraceRead(int32_t target, int32_t id, int32_t index, const ScriptValue* v) {
    if (VM_InstructionTrace()) VM_TraceRead(target, id, index, v);
}
__attribute__((noinline, cold)) void TraceWrite(int32_t id, const ScriptValue* v) {
    if (VM_InstructionTrace()) VM_TraceWrite(id, v);
}

uint8_t* PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state) {
    uint32_t reference = Reference(operand);
    int32_t id = static_cast<int32_t>(reference & kVarRefIdMask);
    int32_t target, index;
    sp = PopReference(word, reference, sp, &target, &index);
    sp -= kVMValueSlot;
    if (const ArgumentSlot* slot = ArgumentSlotOf(target, id, index)) {
        VM_Value(sp) = ArgumentValue(slot);
        return sp;
    }
    // The common case, an element that exists, skips the dispatch.
    const ScriptValue* element = DirectElement(state, target, id, index);
    if (element != nullptr) {
        VM_Value(sp) = CopyOf(element);
        if (__builtin_expect(state->watching, 0)) TraceRead(target, id, index, &VM_Value(sp));
        return sp;
    }
    ScriptValue* out = &VM_Value(sp);
    *out = ScriptValue_Zero();
    if (ReadByTarget(state, target, id, index, out)) {
        if (__builtin_expect(state->watching, 0)) TraceRead(target, id, index, out);
        return sp;
    }
    const ArrayAccessReportRecord& r = ArrayAccessReport;
    if (r.failed)
        VM_Error(state, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)", r.row,
                 r.column, r.rowCount, r.rowLength, target, VariableName(id), id, index);
    else
        VM_Error(state, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", target, VariableName(id), id, index);
    return sp;
}

// ---- superinstructions ------------------------------------------------------------
//
// The commonest statements compile to fixed sequences that start with the
// push of a local.  When one follows such a push, the loop runs it as one
// step, with exactly the result of its instructions one by one:
//
//   push.v L  push.e K          add.i.v  pop.v.v L    L += K    (L a real)
//   push.v L  push.s K          add.s.v  pop.v.v L    L += K    (L a string)
//   push.v L  push.e/push.i K   slt..sgt.i.v  bt/bf   compare and branch (L a real)
//
// and, after any real variable on top: push.e K  add/sub/mul/div/mod/slt..sgt.i.v;
// and an array's target and index: push.e K  push.v L  conv.v.i (L a real);
// and after add, sub or mul of two reals, or push.e K and arithmetic: the
// pop.v.v of a local that follows.
//
// None of them can fail (the branch is counted as bt and bf count it); they
// leave the stack as the single steps leave it, and are taken only with
// room for what those would push, so that growing the stack (and its
// overflow report) happens where it would.

constexpr uint32_t VM_Top16(uint8_t opcode, uint8_t t2, uint8_t t1) {
    return uint32_t(opcode) << 8 | uint32_t(t2) << 4 | t1;
}
constexpr int32_t kFusedStackNeed = kVMValueSlot + kVMSlot;

inline uint32_t WordAt(const uint8_t* data, int32_t at) {
    uint32_t word;
    memcpy(&word, data + at, sizeof(word));
    return word;
}

// pop.v.v of the same local as the push (its word at `at`, operand after it).
inline bool PopsSameLocal(const uint8_t* data, int32_t at, uint32_t pushWord, const uint8_t* pushOperand) {
    uint32_t pop = WordAt(data, at);
    return (pop >> 16) == VM_Top16(OP_POP, VT_VAR, VT_VAR) && VM_Immediate(pop) == VM_Immediate(pushWord) &&
           memcmp(data + at + 4, pushOperand, 4) == 0;
}

// push.e K followed by arithmetic or a comparison on the real variable
// below it (types .i.v): the operation in place, without the push; returns
// the new sp.  Null for any other word, a string, or a divisor of 0 (which
// the handler reports).
VM_STEP uint8_t* ApplyInline(uint32_t next, int32_t k, uint8_t* sp) {
    if ((next >> 16 & 0xFF) != (VT_VAR << 4 | VT_INT) || VM_Value(sp).kind != VALUE_REAL) return nullptr;
    double left = VM_Value(sp).real, right = k, result;
    uint8_t op = VM_Opcode(next);
    switch (op) {
    case OP_ADD: result = left + right; break;
    case OP_SUB: result = left - right; break;
    case OP_MUL: result = left * right; break;
    case OP_DIV:
        if (k == 0) return nullptr;
        result = left / right;
        break;
    case OP_MOD:
        if (k == 0) return nullptr;
        result = VM_RealRemainder(left, right);
        break;
    case OP_SLT:
    case OP_SLE:
    case OP_SEQ:
    case OP_SNE:
    case OP_SGE:
    case OP_SGT:
        sp += kVMValueSlot - kVMSlot;
        VM_Long(sp) = VM_TestDifference(op, left - right) ? 1 : 0;
        return sp;
    default: return nullptr;
    }
    VM_Value(sp) = ScriptValue{VALUE_REAL, nullptr, result};
    return sp;
}


// ---- the side table -----------------------------------------------------------------
//
// Which of the sequences above starts at a word depends on the words alone
// (and on the values only for whether it runs): it is recognised once per
// code buffer (VM_ShapeAt, vm_decode.cpp), when the buffer first runs on the
// checking loop, and kept in a table of one byte per word offset.  The
// checking loop reads the byte and checks only the values
// (a local that exists, a real or a string in it, room on the stack).  The
// decision is a function of the bytes at and after the offset, so it holds
// whichever path reaches the offset.

inline bool LocalShape(uint8_t shape) { return shape >= SHAPE_LOCAL && shape <= SHAPE_LOCAL_APPEND; }
inline bool LocalForm(uint32_t word, const uint8_t* operand) { return VM_LocalForm(word, operand); }
inline int32_t LocalId(const uint8_t* operand) { return static_cast<int32_t>(Reference(operand) & kVarRefIdMask); }
inline uint8_t ShapeAt(const uint8_t* data, int32_t size, int32_t at) { return VM_ShapeAt(data, size, at); }

// The comparison at `at` of the real `left` with K, then its bt or bf
// (CompareBranchAt holds): sets *pc as the two steps would.
VM_STEP void TakeCompareBranch(const uint8_t* data, int32_t size, int32_t at, double left, int32_t k,
                               VMState* state, int32_t* pc) {
    uint32_t branch = WordAt(data, at + 4);
    bool flag = VM_TestDifference(VM_Opcode(WordAt(data, at)), left - static_cast<double>(k));
    if (CountBranch(state)) {
        *pc = size;  // the failed run ends at its next instruction
        return;
    }
    state->pc = at + 4;
    *pc = flag == (VM_Opcode(branch) == OP_BT) ? state->pc + 4 * VM_BranchOffset(branch) : at + 8;
}

// Runs the sequence of `shape` that starts at the push.v of local `node`
// (its operand ended at *pc) and moves *pc past it; false when the values
// do not allow it (the push then runs alone).
VM_STEP bool RunLocalShape(uint8_t shape, const uint8_t* data, int32_t size, int32_t* pc, VariableNode* node,
                           VMState* state) {
    int32_t at = *pc;
    ScriptValue* value = &node->value;
    switch (shape) {
    case SHAPE_LOCAL_ADD_K:
        if (value->kind != VALUE_REAL) return false;
        value->real += static_cast<double>(VM_Immediate(WordAt(data, at)));
        *pc = at + 16;
        return true;
    case SHAPE_LOCAL_COMPARE_E:
        if (value->kind != VALUE_REAL) return false;
        TakeCompareBranch(data, size, at + 4, value->real, VM_Immediate(WordAt(data, at)), state, pc);
        return true;
    case SHAPE_LOCAL_COMPARE_I: {
        if (value->kind != VALUE_REAL) return false;
        int32_t k;
        memcpy(&k, data + at + 4, sizeof(k));
        TakeCompareBranch(data, size, at + 8, value->real, k, state, pc);
        return true;
    }
    case SHAPE_LOCAL_APPEND:
        if (value->kind != VALUE_STRING) return false;
        // The local's text is its own (every push copies it): appended in place.
        value->str = VM_Append(value->str, VM_StringConstant_Get(WordAt(data, at + 4)));
        value->real = 0.0;
        *pc = at + 20;
        return true;
    default: return false;
    }
}

// push.e K  push.v L  conv.v.i (SHAPE_INLINE_INDEX, L a real local): the
// target and the index of an element of an array indexed by a local, pushed
// as the three steps push them.  *pc is after the push.e.
VM_STEP bool PushTargetAndIndex(const uint8_t* data, int32_t* pc, int32_t k, CVariableList* locals, uint8_t** sp) {
    int32_t at = *pc;
    VariableNode* node = locals->Find(LocalId(data + at + 4));
    if (node == nullptr || node->value.kind != VALUE_REAL) return false;
    *sp -= 2 * kVMSlot;
    VM_Long(*sp + kVMSlot) = k;
    VM_Long(*sp) = 0;
    VM_Int(*sp) = int_math::TruncToInt32(node->value.real);
    *pc = at + 12;
    return true;
}

// push.v of an argument holding real R, then push.e K and add.i.v or
// sub.i.v (R + K, R - K left as a real: SHAPE_ARGUMENT_ADD_K), or a
// comparison .i.v and bt or bf (SHAPE_ARGUMENT_COMPARE_E, the branch): as one
// step.  *pc is after the push.v; the caller checked room for both pushes.
VM_STEP void ArgumentStep(uint8_t shape, const uint8_t* data, int32_t size, double real, VMState* state,
                          uint8_t** sp, int32_t* pc) {
    int32_t at = *pc;
    int32_t k = VM_Immediate(WordAt(data, at));
    if (shape == SHAPE_ARGUMENT_COMPARE_E) {
        TakeCompareBranch(data, size, at + 4, real, k, state, pc);
        return;
    }
    *sp -= kVMValueSlot;
    bool add = VM_Opcode(WordAt(data, at + 4)) == OP_ADD;
    VM_Value(*sp) = ScriptValue{VALUE_REAL, nullptr, add ? real + k : real - k};
    *pc = at + 8;
}

// pop.v and pop.i of a local (SHAPE_LOCAL of a pop) alike: with nothing
// but the value on the stack, both take it from the top.  False when the
// local does not exist yet.
VM_STEP bool PopLocal(uint32_t word, const uint8_t* operand, CVariableList* locals, uint8_t** sp) {
    VariableNode* node = locals->Find(LocalId(operand));
    if (node == nullptr) return false;
    uint8_t type = VM_T2(word);
    ScriptValue* element = &node->value;
    if (element->kind == VALUE_STRING && element->str != nullptr) ScriptValue_Free(element);
    *element = VM_SlotValue(type, *sp);
    *sp += VM_SlotSize(type);
    return true;
}

// A real left on top by an arithmetic step whose shape says a pop.v.v of a
// local follows (at *pc): the store follows at once.
VM_STEP void StoreInLocal(const uint8_t* data, int32_t* pc, CVariableList* locals, uint8_t** sp) {
    if (PopLocal(WordAt(data, *pc), data + *pc + 4, locals, sp)) *pc += 8;
}

// Stores value (owned) into the variable through the general path.
bool StoreVariable(VMState* state, int32_t target, int32_t id, int32_t index, ScriptValue* value) {
    ArrayAccessReport.failed = 0;
    bool ok = WriteByTarget(state, target, id, index, value);
    ScriptValue_Free(value);
    return ok && !ArrayAccessReport.failed;
}

// Exchanges the two top values of type t (the rearrangement form pop.e).
uint8_t* SwapTop(uint32_t word, uint8_t* sp, VMState* state) {
    uint8_t t = VM_T2(word);
    int32_t stretch = 4 * static_cast<int8_t>(word & 0xFF);
    int32_t size = VM_SlotSize(t);
    if (size == 0 || stretch != VM_StackSize32(t)) {
        VM_Error(state, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    uint8_t held[kVMValueSlot];
    memcpy(held, sp, size);
    memcpy(sp, sp + size, size);
    memcpy(sp + size, held, size);
    return sp;
}

uint8_t* PopVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state) {
    uint8_t form = VM_T1(word);
    uint8_t type = VM_T2(word);
    if (form == VT_INLINE) return SwapTop(word, sp, state);
    if (form != VT_VAR && form != VT_INT) {
        VM_Error(state, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    if (type == VT_FLOAT || type > VT_STRING) {
        VM_Error(state, "Pop :: Execution Engine");
        return sp;
    }
    uint32_t reference = Reference(operand);
    int32_t id = static_cast<int32_t>(reference & kVarRefIdMask);
    int32_t target = 0, index = 0;
    // pop.v has the reference on top of the value, pop.i the value on top.
    if (form == VT_VAR) sp = PopReference(word, reference, sp, &target, &index);
    uint8_t* slot = sp;
    sp += VM_SlotSize(type);
    if (form == VT_INT) sp = PopReference(word, reference, sp, &target, &index);
    ScriptValue value = VM_SlotValue(type, slot);
    if (__builtin_expect(state->watching, 0)) TraceWrite(id, &value);
    CVariableList* list = DirectList(state, target, id);
    ScriptValue* element = ExistingElement(list, id, index);
    if (element != nullptr) {
        // The common case: the text changes owner instead of being copied.
        if (element->kind == VALUE_STRING && element->str != nullptr) ScriptValue_Free(element);
        *element = value;
        return sp;
    }
    // A new element (an array growing) of a list the VM writes directly:
    // placed as the list's Set places it, the value moved in.
    if (list != nullptr) {
        element = list->Place(id, index);
        if (element != nullptr) {
            *element = value;
            return sp;
        }
        ScriptValue_Free(&value);
        VM_Error(state, "Pop :: Execution Error - Variable index out of range %s", VariableName(id));
        return sp;
    }
    if (StoreVariable(state, target, id, index, &value)) return sp;
    if (ArrayAccessReport.failed)
        VM_Error(state, "Pop :: Execution Error - Variable index out of range %s", VariableName(id));
    else
        VM_Error(state, "Pop :: Execution Error - Variable set problem %s", VariableName(id));
    return sp;
}

// ---- stack instructions ---------------------------------------------------------

uint8_t* PushString(const uint8_t* operand, uint8_t* sp) {
    uint32_t index;
    memcpy(&index, operand, sizeof(index));
    sp -= kVMSlot;
    VM_String(sp) = ScriptValue_DupText(VM_StringConstant_Get(index));
    return sp;
}

// dup: copies of the top n values, in the same order, strings copied afresh.
uint8_t* Duplicate(uint32_t word, uint8_t* sp, VMState* state) {
    uint8_t t = VM_T1(word);
    int32_t size = VM_SlotSize(t);
    int32_t bytes = (VM_Immediate(word) + 1) * size;
    if (size == 0 || bytes <= 0) return sp;
    while (sp - bytes < state->limit && !state->failed) sp = VM_GrowStack(state, sp);
    if (state->failed) return sp;
    memcpy(sp - bytes, sp, bytes);
    sp -= bytes;
    for (int32_t at = 0; at < bytes; at += size) {
        if (t == VT_STRING) VM_String(sp + at) = ScriptValue_DupText(VM_String(sp + at));
        if (t == VT_VAR && VM_Value(sp + at).kind == VALUE_STRING)
            VM_Value(sp + at).str = ScriptValue_DupText(VM_Value(sp + at).str);
    }
    return sp;
}

uint8_t* Drop(uint8_t t, uint8_t* sp) {
    if (t == VT_VAR) ScriptValue_Free(&VM_Value(sp));
    if (t == VT_STRING) MEM_FREE(VM_String(sp));
    return sp + VM_SlotSize(t);
}

// ---- fast paths of the dispatch loop ---------------------------------------------------
//
// The operators' common cases, numbers held as doubles, int32 values or real
// ScriptValues, computed in the loop itself; everything else (strings, the
// error cases) goes to the operator handlers, which give the same results.


// ---- the run -------------------------------------------------------------------------

// The dispatch table has a case for every value of a word's top 16 bits.
// The cases of these opcodes take the operand themselves; no other opcode
// of the table has one.
constexpr int32_t kDispatchSize = 1 << 16;
constexpr bool VM_TakesOperand(uint8_t code) {
    return code == OP_PUSH || code == OP_POP || code == OP_CALL || code == OP_BREAK;
}
#define VM_OPERAND_CHECK(name, code, mnemonic, form, effect) \
    static_assert(VM_TakesOperand(code) == ((code & kOpHasOperand) != 0), "operand case of " mnemonic);
VM_OPCODE_TABLE(VM_OPERAND_CHECK)
#undef VM_OPERAND_CHECK

bool TakeStack(VMState* state) {
    int32_t level = g_runLevel;
    if (g_stackBlocks[level] == nullptr) {
        g_stackBlocks[level] = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(kVMStackInitial));
        g_stackSizes[level] = kVMStackInitial;
    }
    state->level = level;
    state->base = g_stackBlocks[level];
    state->size = g_stackSizes[level];
    state->limit = state->base + kVMStackMargin;
    state->floor = VM_InitialSp(state);
    VM_SetLoopBounds(state);
    return true;
}

// Copies the result the code left, unless it left none or ended through exit.
void TakeResult(VMState* state, uint8_t* sp, ScriptValue* result) {
    if (result == nullptr || state->exited || state->failed || sp >= VM_InitialSp(state)) return;
    ScriptValue_Free(result);
    *result = VM_Value(sp);
}

// Damaged precompiled code popped more than it pushed.
uint8_t* StackUnderflow(VMState* state, uint8_t*) {
    VM_Error(state, "Stack underflow...");
    state->pc = state->codeSize;
    return VM_InitialSp(state);
}

void Run(VMState* state, ScriptValue* result, int32_t startPc, uint8_t* startSp);

// The checking loop's ret and exit free what verified code holds below
// the result there, as the translated loop's do (vm_decode.h).
void FreeHeldAt(VMState* state, int32_t pc, uint8_t* at) {
    const VMDecoded* decoded = VM_DecodedOf(state->code);
    if (!decoded->verified) return;
    const VMInsn* insn = VM_InsnAt(decoded, pc);
    if (insn->held == nullptr) return;
    // The end at depth 0 leaves its top value as the result.
    bool result = insn->op == DOP_END && state->depth == 0;
    VM_FreeHeld(result ? at + kVMValueSlot : at, insn->held + result, insn->heldCount - result);
}
void RunDecoded(VMState* state, ScriptValue* result, const VMDecoded* decoded);


// The local slots of every frame (vm_steps.h).
VariableNode** g_localSlots = nullptr;
int32_t g_localSlotCapacity = 0;
int32_t g_localSlotTop = 0;

}  // namespace vmstep

// ---- shared with the other VM files --------------------------------------------------

CVariableList g_VMNoLocals;

CVariableList* VM_TakeLocalsSlow() {
    VMLocalsPool& pool = g_VMLocals;
    if (pool.level == pool.capacity) {
        pool.capacity += 1;
        pool.lists = static_cast<CVariableList**>(MEM_REALLOC(pool.lists, sizeof(CVariableList*) * pool.capacity));
    }
    CVariableList*& list = pool.lists[pool.level++];
    if (list == nullptr)
        list = new CVariableList();
    else if (list->Count() > 0)
        list->Clear();
    return list;
}

const uint8_t* VM_MakeShapes(const VMBuffer* code) {
    int32_t size = code->Size();
    int32_t words = size > 0 ? (size + 3) / 4 : 1;
    uint8_t* shapes = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(words));
    for (int32_t k = 0; k < words; ++k) shapes[k] = ShapeAt(code->Data(), size, 4 * k);
    code->SetShapes(shapes);
    return shapes;
}

uint8_t* VM_GrowStack(VMState* state, uint8_t* sp) {
    int32_t newSize = state->size + kVMStackGrowth;
    if (newSize > kVMStackLimit) {
        // Every caller grows before its instruction takes anything, with
        // state->pc at that instruction.
        if (!state->failed) state->failedBefore = true;
        VM_Error(state, "Stack overflow...");
        return sp;
    }
    // The content keeps its distance from the top, so frame offsets stay valid.
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(newSize));
    memcpy(block + kVMStackGrowth, state->base, state->size);
    uint8_t* moved = block + kVMStackGrowth + (sp - state->base);
    MEM_FREE(state->base);
    state->base = block;
    state->size = newSize;
    state->limit = block + kVMStackMargin;
    state->floor = VM_InitialSp(state);
    g_stackBlocks[state->level] = block;
    g_stackSizes[state->level] = newSize;
    if (VM_Top(state) - moved > kVMTraceThreshold) VM_SetInstructionTrace(true);  // and it stays on
    VM_SetLoopBounds(state);
    return moved;
}


void VM_SetLoopBounds(VMState* state) {
    state->watching = VM_Watching();
    if (state->watching) {
        // sp never equals the block's start (the stack grows before), so
        // sp - base > 0 sends every instruction through the rare path.
        state->loopLimit = state->base;
        state->loopSpan = 0;
    } else {
        state->loopLimit = state->limit;
        state->loopSpan = static_cast<uintptr_t>(state->floor - state->limit);
    }
}

bool VM_ExecutionFailed() { return g_lastRunFailed; }
int32_t VM_ArgumentCount() { return g_VMArgumentCount; }
void VM_SetArgumentCount(int32_t count) { g_VMArgumentCount = count; }
void VM_SetTrace(bool trace) { g_VMTrace = trace; }
uint32_t VM_BranchCount() { return g_branchCount + (kVMPumpInterval - g_branchesLeft); }
void VM_SetBranchBudget(uint64_t branches) {
    g_branchBudget = branches;
    g_branchesSinceBudget = 0;
}

void VM_Execute(const char* name, CInstance* self, CInstance* other, const VMBuffer* code, ScriptValue* result,
                const VMBuffer* debug, const char* source) {
    if (g_runLevel == 0) g_lastRunFailed = false;
    if (g_VMTrace) dbg_csol.Output("script = %s\n", name != nullptr ? name : "");
    if (code == nullptr || code->Size() <= 0) return;
    if (VM_FatalErrorOccurred()) {
        g_lastRunFailed = true;  // the program is ending: no more code runs
        return;
    }
    VMState state{};
    state.self = self;
    state.other = other;
    state.code = code;
    state.codeData = code->Data();
    state.codeSize = code->Size() & ~3;  // whole words only: nothing reads past the end
    state.shapes = VM_ShapesOf(code);
    state.debug = debug;
    state.source = source;
    state.name = name;
    if (g_runLevel >= kVMMaxNestedRuns) {
        // Built-ins that run code inside code, nested too deeply: the same
        // report as a script recursing without end, never a machine crash.
        VM_Error(&state, "Stack overflow...");
        g_lastRunFailed = true;
        return;
    }
    TakeStack(&state);
    state.frame = kVMTopReserve;
    int32_t savedArgumentCount = g_VMArgumentCount;
    state.locals = VM_TakeLocals();
    ++g_runLevel;
    int32_t slotTop = g_localSlotTop;
    const VMDecoded* decoded = VM_DecodedOf(code);
    // What an underflowing instruction of damaged code reads: real 0s, no
    // texts (verified code never reads there).
    if (!decoded->verified) memset(state.floor, 0, kVMTopReserve);
    if (decoded->verified && !state.watching)
        RunDecoded(&state, result, decoded);
    else
        Run(&state, result, 0, VM_InitialSp(&state));
    g_localSlotTop = slotTop;
    --g_runLevel;
    // A silenced error leaves the values of every open frame on the stack.
    if (state.failed) VM_FreeAbandonedValues(&state);
    VM_FreeEnvLists(&state, 0);
    // Frames abandoned by a silenced error still hold locals levels and the
    // callers' argument slots.
    VM_AbandonFrames(&state);
    VM_ReleaseLocals();
    g_VMArgumentCount = savedArgumentCount;
    if (state.failed) g_lastRunFailed = true;
}

namespace vmstep {

// The checking loop, over the code words themselves: it runs code the
// verifier refused, runs under the diagnostics (trace, break points), and
// the rest of a run that started translated when they start watching; it
// starts at startPc with the stack at startSp.  It tests the pc and sp
// before each instruction.  One computed jump per instruction through a
// table built from VM_OPCODE_TABLE.  Everything that can reallocate the
// stack, call out or report an error goes through a named helper, wrapped
// in PROTECT, which keeps state->pc current for the error report and ends
// the run when a silenced error failed it.
void Run(VMState* state, ScriptValue* result, int32_t startPc, uint8_t* startSp) {
    // Indexed by a word's top 16 bits (opcode, T2, T1), so that each form of
    // push has its own case and each case knows whether an operand follows.
    static void* dispatch[kDispatchSize];
    static bool built = false;
    if (!built) {
        for (int32_t index = 0; index < kDispatchSize; ++index)
            dispatch[index] = (index >> 8) & kOpHasOperand ? &&op_unknown_operand : &&op_unknown;
#define VM_LABEL(name, code, mnemonic, form, effect) \
    for (int32_t low = 0; low < 256; ++low) dispatch[code << 8 | low] = &&L_##name;
        VM_OPCODE_TABLE(VM_LABEL)
#undef VM_LABEL
        for (int32_t t2 = 0; t2 < 16; ++t2) {
            int32_t push = OP_PUSH << 8 | t2 << 4;
            dispatch[push | VT_INLINE] = &&L_PUSH_INLINE;
            dispatch[push | VT_INT] = &&L_PUSH_WORD;
            dispatch[push | VT_BOOL] = &&L_PUSH_WORD;
            dispatch[push | VT_DOUBLE] = &&L_PUSH_LONG;
            dispatch[push | VT_LONG] = &&L_PUSH_LONG;
            dispatch[push | VT_STRING] = &&L_PUSH_STRING;
            dispatch[push | VT_VAR] = &&L_PUSH_VAR;
            dispatch[OP_POP << 8 | t2 << 4 | VT_VAR] = &&L_POP_VAR;
            dispatch[OP_POP << 8 | t2 << 4 | VT_INT] = &&L_POP_VAR;
        }
        dispatch[OP_ADD << 8 | VT_VAR << 4 | VT_VAR] = &&L_ADD_VV;
        dispatch[OP_SUB << 8 | VT_VAR << 4 | VT_VAR] = &&L_SUB_VV;
        dispatch[OP_MUL << 8 | VT_VAR << 4 | VT_VAR] = &&L_MUL_VV;
        dispatch[OP_CONV << 8 | VT_INT << 4 | VT_VAR] = &&L_CONV_VAR_INT;
        dispatch[OP_CONV << 8 | VT_BOOL << 4 | VT_VAR] = &&L_CONV_VAR_BOOL;
        built = true;
    }

    const uint8_t* data = state->codeData;
    int32_t size = state->codeSize;
    // The stack bounds, which only a helper (growing the stack) changes:
    // PROTECT reloads them.  sp is in bounds when sp - limit <= span.
    uint8_t* limit = state->loopLimit;
    uintptr_t span = state->loopSpan;
    int32_t pc = startPc;
    uint8_t* sp = startSp;
    uint32_t word = 0;
    const uint8_t* operand = nullptr;
    bool flag = false;
    int32_t depthBefore = 0;
    double left = 0, right = 0;
    uint8_t* end = nullptr;
    VariableNode* node = nullptr;
    const uint8_t* shapes = state->shapes;
    uint8_t shape = SHAPE_NONE;

#define PROTECT(call)                                        \
    do {                                                     \
        sp = (call);                                         \
        if (state->failed) goto done;                        \
        limit = state->loopLimit;                            \
        span = state->loopSpan;                              \
    } while (0)
#define SWITCHED()                     \
    do {                               \
        data = state->codeData;        \
        size = state->codeSize;        \
        shapes = state->shapes;        \
        pc = state->pc;                \
    } while (0)
#define BRANCH() (pc = state->pc + 4 * VM_BranchOffset(word))
#define T1() VM_T1(word)
#define TYPES() static_cast<uint8_t>(word >> 16)
#define NEXT() goto next
// Takes the operand that follows the word: n bytes (an operand cut off by
// the end of the code ends it).  Only opcodes with bit 6 set have one.
#define OPERAND(n)                 \
    do {                           \
        operand = data + pc;       \
        pc += (n);                 \
        if (pc > size) goto done;  \
    } while (0)

next:
    // Two tests for the three rare conditions, taken apart in order below.
    // Unsigned: a branch of damaged code before the start ends the code too.
    if (__builtin_expect(static_cast<uintptr_t>(sp - limit) > span, 0) ||
        __builtin_expect(static_cast<uint32_t>(pc) >= static_cast<uint32_t>(size), 0)) {
        // A fused branch whose count failed the run ends it here, before
        // the end of the code would close a frame.
        if (state->failed) goto done;
        if (sp > state->floor) PROTECT(StackUnderflow(state, sp));
        if (static_cast<uint32_t>(pc) >= static_cast<uint32_t>(size)) {
            if (pc == size) FreeHeldAt(state, pc, sp);
            if (state->depth == 0) goto done;
            // A called script ran out of code: it returns real 0.
            PROTECT(VM_ExitFrame(sp, state));
            SWITCHED();
            NEXT();
        }
        if (sp < state->limit) {
            state->pc = pc;  // the instruction the room is for
            PROTECT(VM_GrowStack(state, sp));
        }
        if (state->watching) VM_Watch(state, sp, pc);
    }
    memcpy(&word, data + pc, sizeof(word));
    state->pc = pc;
    pc += 4;
    goto* dispatch[word >> 16];

L_PUSH_INLINE:
    shape = shapes[(pc - 4) >> 2];
    if (shape != SHAPE_NONE && sp - kFusedStackNeed >= limit) {
        if (shape == SHAPE_INLINE_INDEX) {
            if (PushTargetAndIndex(data, &pc, VM_Immediate(word), state->locals, &sp)) NEXT();
        } else if (uint8_t* applied = ApplyInline(WordAt(data, pc), VM_Immediate(word), sp)) {
            sp = applied;
            pc += 4;
            if (shape == SHAPE_INLINE_ARITH_STORE) StoreInLocal(data, &pc, state->locals, &sp);
            NEXT();
        }
    }
    sp -= kVMSlot;
    VM_Long(sp) = VM_Immediate(word);
    NEXT();
L_PUSH_WORD:
    OPERAND(4);
    sp -= kVMSlot;
    VM_Long(sp) = 0;
    memcpy(sp, operand, 4);
    NEXT();
L_PUSH_LONG:
    OPERAND(8);
    sp -= kVMSlot;
    memcpy(sp, operand, 8);
    NEXT();
L_PUSH_STRING:
    OPERAND(4);
    sp = PushString(operand, sp);
    NEXT();
L_PUSH_VAR:
    shape = shapes[(pc - 4) >> 2];
    OPERAND(4);
    if (LocalShape(shape)) {
        node = state->locals->Find(LocalId(operand));
        if (node != nullptr) {
            if (shape != SHAPE_LOCAL && sp - kFusedStackNeed >= limit &&
                RunLocalShape(shape, data, size, &pc, node, state))
                NEXT();
            sp -= kVMValueSlot;
            VM_Value(sp) = CopyOf(&node->value);
            NEXT();
        }
    }
    if (shape >= SHAPE_ARGUMENT) {
        // argumentN reads its slot; argument (indexed) without index reads slot 0.
        int32_t slotIndex = Variable_BuiltIn_ArgumentSlot(LocalId(operand));
        if (slotIndex >= 0) {
            const ArgumentSlot* slot = &g_argumentSlot[slotIndex == kBuiltInArgumentIndexed ? 0 : slotIndex];
            if (shape != SHAPE_ARGUMENT && slot->kind != VALUE_STRING && sp - kFusedStackNeed >= limit) {
                ArgumentStep(shape, data, size, slot->real, state, &sp, &pc);
                NEXT();
            }
            sp -= kVMValueSlot;
            VM_Value(sp) = ArgumentValue(slot);
            NEXT();
        }
    }
    PROTECT(PushVariable(word, sp, operand, state));
    NEXT();
L_OP_PUSH:  // float is never produced; the other types push nothing
    OPERAND(VM_TypeSize(T1()));
    NEXT();
L_POP_VAR:
    shape = shapes[(pc - 4) >> 2];
    OPERAND(4);
    if (shape == SHAPE_LOCAL && PopLocal(word, operand, state->locals, &sp)) NEXT();
    PROTECT(PopVariable(word, sp, operand, state));
    NEXT();
L_OP_POP:
    OPERAND(VM_TypeSize(T1()));
    PROTECT(PopVariable(word, sp, operand, state));
    NEXT();
L_ADD_VV:
    if (!RealPair(sp)) goto L_OP_ADD;
    sp = FastReal(TYPES(), sp + 2 * kVMValueSlot, LeftReal(sp) + RightReal(sp));
    if (shapes[(pc - 4) >> 2] == SHAPE_STORE) StoreInLocal(data, &pc, state->locals, &sp);
    NEXT();
L_SUB_VV:
    if (!RealPair(sp)) goto L_OP_SUB;
    sp = FastReal(TYPES(), sp + 2 * kVMValueSlot, LeftReal(sp) - RightReal(sp));
    if (shapes[(pc - 4) >> 2] == SHAPE_STORE) StoreInLocal(data, &pc, state->locals, &sp);
    NEXT();
L_MUL_VV:
    if (!RealPair(sp)) goto L_OP_MUL;
    sp = FastReal(TYPES(), sp + 2 * kVMValueSlot, LeftReal(sp) * RightReal(sp));
    if (shapes[(pc - 4) >> 2] == SHAPE_STORE) StoreInLocal(data, &pc, state->locals, &sp);
    NEXT();
L_OP_ADD:
    if (TYPES() == (VT_INT << 4 | VT_INT)) {
        VM_Int(sp + kVMSlot) = static_cast<int32_t>(uint32_t(VM_Int(sp + kVMSlot)) + uint32_t(VM_Int(sp)));
        sp += kVMSlot;
        NEXT();
    }
    if (TYPES() == (VT_DOUBLE << 4 | VT_DOUBLE)) {
        VM_Double(sp + kVMSlot) += VM_Double(sp);
        sp += kVMSlot;
        NEXT();
    }
    if (FastPair(TYPES(), sp, &left, &right, &end)) {
        sp = FastReal(TYPES(), end, left + right);
        NEXT();
    }
    PROTECT(DoAdd(TYPES(), sp, state));
    NEXT();
L_OP_SUB:
    if (TYPES() == (VT_INT << 4 | VT_INT)) {
        VM_Int(sp + kVMSlot) = static_cast<int32_t>(uint32_t(VM_Int(sp + kVMSlot)) - uint32_t(VM_Int(sp)));
        sp += kVMSlot;
        NEXT();
    }
    if (TYPES() == (VT_DOUBLE << 4 | VT_DOUBLE)) {
        VM_Double(sp + kVMSlot) -= VM_Double(sp);
        sp += kVMSlot;
        NEXT();
    }
    if (FastPair(TYPES(), sp, &left, &right, &end)) {
        sp = FastReal(TYPES(), end, left - right);
        NEXT();
    }
    PROTECT(DoSub(TYPES(), sp, state));
    NEXT();
L_OP_MUL:
    if (TYPES() == (VT_DOUBLE << 4 | VT_DOUBLE)) {
        VM_Double(sp + kVMSlot) *= VM_Double(sp);
        sp += kVMSlot;
        NEXT();
    }
    if (FastPair(TYPES(), sp, &left, &right, &end)) {
        sp = FastReal(TYPES(), end, left * right);
        NEXT();
    }
    PROTECT(DoMul(TYPES(), sp, state));
    NEXT();
L_OP_DIV:
    if (FastPair(TYPES(), sp, &left, &right, &end) && std::fabs(right) >= kVMDivideByZeroLimit) {
        sp = FastReal(TYPES(), end, left / right);
        NEXT();
    }
    PROTECT(DoDiv(TYPES(), sp, state));
    NEXT();
L_OP_REM:
    PROTECT(DoRem(TYPES(), sp, state));
    NEXT();
L_OP_MOD:
    if (FastPair(TYPES(), sp, &left, &right, &end) && std::fabs(right) >= kVMDivideByZeroLimit) {
        sp = FastReal(TYPES(), end, VM_RealRemainder(left, right));
        NEXT();
    }
    PROTECT(DoMod(TYPES(), sp, state));
    NEXT();
L_OP_AND:
    PROTECT(DoAnd(TYPES(), sp, state));
    NEXT();
L_OP_OR:
    PROTECT(DoOr(TYPES(), sp, state));
    NEXT();
L_OP_XOR:
    PROTECT(DoXor(TYPES(), sp, state));
    NEXT();
L_OP_NEG:
    PROTECT(DoNeg(TYPES(), sp, state));
    NEXT();
L_OP_NOT:
    PROTECT(DoNot(TYPES(), sp, state));
    NEXT();
L_OP_SHL:
    PROTECT(DoShl(TYPES(), sp, state));
    NEXT();
L_OP_SHR:
    PROTECT(DoShr(TYPES(), sp, state));
    NEXT();
L_OP_SLT:
L_OP_SLE:
L_OP_SEQ:
L_OP_SNE:
L_OP_SGE:
L_OP_SGT:
    if (FastPair(TYPES(), sp, &left, &right, &end)) {
        sp = end - kVMSlot;
        VM_Long(sp) = VM_TestDifference(static_cast<uint8_t>(word >> 24), left - right) ? 1 : 0;
        NEXT();
    }
    PROTECT(DoSet(TYPES(), sp, static_cast<uint8_t>(word >> 24), state));
    NEXT();
L_CONV_VAR_INT:
    if (VM_Value(sp).kind == VALUE_REAL) {
        int32_t value = int_math::TruncToInt32(VM_Value(sp).real);
        sp += kVMValueSlot - kVMSlot;
        VM_Long(sp) = 0;
        VM_Int(sp) = value;
        NEXT();
    }
    goto L_OP_CONV;
L_CONV_VAR_BOOL:
    if (VM_Value(sp).kind == VALUE_REAL) {
        bool value = std::fabs(VM_Value(sp).real) > 0.5;
        sp += kVMValueSlot - kVMSlot;
        VM_Long(sp) = value ? 1 : 0;
        NEXT();
    }
    goto L_OP_CONV;
L_OP_CONV:
    PROTECT(DoConv(TYPES(), sp, state));
    NEXT();
L_OP_DUP:
    PROTECT(Duplicate(word, sp, state));
    NEXT();
L_OP_POPZ:
    sp = Drop(T1(), sp);
    NEXT();
L_OP_B:
    if (CountBranch(state)) goto done;
    BRANCH();
    NEXT();
L_OP_BT:
    if (CountBranch(state)) goto done;
    flag = VM_Bool(sp);
    sp += kVMSlot;
    if (flag) BRANCH();
    NEXT();
L_OP_BF:
    if (CountBranch(state)) goto done;
    flag = VM_Bool(sp);
    sp += kVMSlot;
    if (!flag) BRANCH();
    NEXT();
L_OP_PUSHENV:
    PROTECT(VM_PushEnv(sp, state, &flag));
    if (flag) BRANCH();
    NEXT();
L_OP_POPENV:
    PROTECT(VM_PopEnv(TYPES(), sp, state, &flag));
    if (flag) BRANCH();
    NEXT();
L_OP_CALL:
    OPERAND(VM_TypeSize(T1()));
    depthBefore = state->depth;
    PROTECT(DoCall(word, sp, operand, pc, state));
    if (state->depth != depthBefore) SWITCHED();  // a script frame was opened
    NEXT();
L_OP_RET:
    FreeHeldAt(state, state->pc, sp + VM_SlotSize(T1()));
    if (state->depth == 0) {
        sp = VM_ToValue(T1(), sp);
        goto done;
    }
    PROTECT(VM_ReturnFromFrame(T1(), sp, state));
    SWITCHED();
    NEXT();
L_OP_EXIT:
    FreeHeldAt(state, state->pc, sp);
    if (state->depth == 0) {
        state->exited = true;
        goto done;
    }
    PROTECT(VM_ExitFrame(sp, state));
    SWITCHED();
    NEXT();
op_unknown:
    NEXT();
L_OP_BREAK:  // its code has bit 6 set: an operand follows
op_unknown_operand:
    OPERAND(VM_TypeSize(T1()));
    NEXT();

done:
    state->endSp = sp;
    TakeResult(state, sp, result);
#undef PROTECT
#undef SWITCHED
#undef BRANCH
#undef T1
#undef TYPES
#undef NEXT
#undef OPERAND
}

}  // namespace vmstep

