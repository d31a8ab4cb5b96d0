#pragma once
// What the two dispatch loops share: the checking loop (vm_exec.cpp), which
// runs over the code words, and the translated loop (vm_run.cpp), which runs
// verified code from its translation.  The steps both take the same way:
// variable and element access, the operators' fast cases, the helpers that
// can fail or call out, and the per-frame local slots.  Not for the rest of
// the program.
#include <cstdint>

#include "script/function_table.h"
#include "script/instance_lookup.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "script/vm_decode.h"
#include "script/vm_state.h"

// The loops' steps are inlined into them whatever the compiler's size
// estimate says: a call from a loop makes its sp and pc live in memory.
#define VM_STEP __attribute__((always_inline)) inline

namespace vmstep {

// ---- branches ------------------------------------------------------------------------

// Branches taken by every run up to the last message pump, and the
// branches left before the next (the pump runs every kVMPumpInterval): a
// count down to zero is the one test a branch makes.
extern uint32_t g_branchCount;
extern uint32_t g_branchesLeft;
// Counts a branch; true when it is the one that must run the message pump.
__attribute__((always_inline)) inline bool CountBranchDue() {
    if (__builtin_expect(--g_branchesLeft != 0, 1)) return false;
    g_branchesLeft = kVMPumpInterval;
    g_branchCount += kVMPumpInterval;
    return true;
}
// Every kVMPumpInterval branches: the platform's messages, and the budget.
void PumpInterval(VMState* state);

// ---- variables -----------------------------------------------------------------------

// The list that holds a user variable of target -1, -6 (not a global) or -7;
// null when the read or write must take the general path.
__attribute__((always_inline)) inline CVariableList* DirectList(VMState* state, int32_t target, int32_t id) {
    if (id < kUserVariableDispatch) return nullptr;
    // Tests, not a switch: locals ("var") first, they are the most common.
    if (target == -7) return VM_WritableLocals(state);
    if (target == -1 || (target == -6 && !Variable_IsGlobalVar(id)))
        return state->self != nullptr ? Instance_Variables(state->self) : nullptr;
    if (target == -5 || target == -6) return Variable_Globals();
    return nullptr;
}

// The element a reference names when it exists in a list the VM reads
// directly; null when the access must take the general path.
inline ScriptValue* ExistingElement(CVariableList* list, int32_t id, int32_t index) {
    VariableNode* node = list != nullptr ? list->Find(id) : nullptr;
    if (node == nullptr) return nullptr;
    return index == 0 ? &node->value : CVariableList::Element(node, index);
}
inline ScriptValue* DirectElement(VMState* state, int32_t target, int32_t id, int32_t index) {
    return ExistingElement(DirectList(state, target, id), id, index);
}

inline ScriptValue CopyOf(const ScriptValue* element) {
    return ScriptValue{element->kind, element->kind == VALUE_STRING ? ScriptValue_DupText(element->str) : nullptr,
                       element->real};
}

// ---- argument variables ----------------------------------------------------------------

// The argument slots (argument0 .. argument15).
inline constexpr ArgumentSlot* g_argumentSlot = g_argumentSlots.slot;
// A copy of the slot's text as the slot holds it (null stays null).
char* CopySlotText(const char* text);

// What the argument getters answer: a string with a copy of the text and
// real 0, or the real of any other kind.
inline ScriptValue ArgumentValue(const ArgumentSlot* slot) {
    if (slot->kind != VALUE_STRING) return ScriptValue{VALUE_REAL, nullptr, slot->real};
    return ScriptValue{VALUE_STRING, CopySlotText(slot->text), 0.0};
}

// ---- the general steps ---------------------------------------------------------------
//
// Each takes the stack pointer and returns the new one; an error is
// reported through VM_Error (state->pc names the instruction).

// push.v / pop of any variable reference.
uint8_t* PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state);
uint8_t* PopVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state);
// dup: copies of the top values; popz of a value of type t.
uint8_t* Duplicate(uint32_t word, uint8_t* sp, VMState* state);
uint8_t* Drop(uint8_t t, uint8_t* sp);
// Copies the result the code left into *result, unless it left none or ended through exit.
void TakeResult(VMState* state, uint8_t* sp, ScriptValue* result);

// ---- fast paths of the operators ---------------------------------------------------------
//
// The operators' common cases, numbers held as doubles, int32 values or real
// ScriptValues, computed in the loops themselves; everything else (strings,
// the error cases) goes to the operator handlers, which give the same results.

inline bool FastNumber(uint8_t type, uint8_t* slot, double* out) {
    if (type == VT_DOUBLE) {
        *out = VM_Double(slot);
        return true;
    }
    if (type == VT_INT) {
        *out = VM_Int(slot);
        return true;
    }
    if (type == VT_VAR && VM_Value(slot).kind == VALUE_REAL) {
        *out = VM_Value(slot).real;
        return true;
    }
    return false;
}

// Reads both operands of a binary instruction as numbers; *end is where the
// pair ends on the stack.  Two int32 operands are not taken: their result is
// an int32, which the handlers compute.
inline bool FastPair(uint8_t types, uint8_t* sp, double* left, double* right, uint8_t** end) {
    uint8_t t1 = types & 15, t2 = types >> 4;
    if (t1 == VT_INT && t2 == VT_INT) return false;
    uint8_t* leftSlot = sp + VM_SlotSize(t1);
    *end = leftSlot + VM_SlotSize(t2);
    return FastNumber(t1, sp, right) && FastNumber(t2, leftSlot, left);
}

// Leaves a real result in place of the pair: a ScriptValue when either
// operand was one, else a double.
inline uint8_t* FastReal(uint8_t types, uint8_t* end, double value) {
    if ((types & 15) == VT_VAR || (types >> 4) == VT_VAR) {
        uint8_t* sp = end - kVMValueSlot;
        VM_Value(sp) = ScriptValue{VALUE_REAL, nullptr, value};
        return sp;
    }
    VM_Double(end - kVMSlot) = value;
    return end - kVMSlot;
}

// Both operands of a .v.v instruction are reals.
inline bool RealPair(uint8_t* sp) {
    return VM_Value(sp).kind == VALUE_REAL && VM_Value(sp + kVMValueSlot).kind == VALUE_REAL;
}
// The left (deeper) and right (top) reals of a .v.v pair.
inline double LeftReal(uint8_t* sp) { return VM_Value(sp + kVMValueSlot).real; }
inline double RightReal(uint8_t* sp) { return VM_Value(sp).real; }

// ---- local slots --------------------------------------------------------------------------

// // One array for every frame of every run, frames in nesting order: a frame's
// slots start at VMState::slotBase and hold, per local number of its code's
// translation, the local's node once found (null before).  A frame's code
// is what numbers its slots, so the caller's base is found again from the
// callee's base and the caller's slot count.

extern VariableNode** g_localSlots;
extern int32_t g_localSlotCapacity;
extern int32_t g_localSlotTop;

// Opens `count` null slots at the top for a frame; returns its base.
inline int32_t OpenSlots(int32_t count) {
    int32_t base = g_localSlotTop;
    if (count == 0) return base;  // code without locals (many scripts)
    if (base + count > g_localSlotCapacity) {
        int32_t capacity = g_localSlotCapacity == 0 ? 1024 : g_localSlotCapacity;
        while (capacity < base + count) capacity *= 2;
        g_localSlots = static_cast<VariableNode**>(MEM_REALLOC(g_localSlots, sizeof(VariableNode*) * capacity));
        g_localSlotCapacity = capacity;
    }
    for (int32_t k = 0; k < count; ++k) g_localSlots[base + k] = nullptr;
    g_localSlotTop = base + count;
    return base;
}

// ---- the loops -------------------------------------------------------------------------

// The checking loop from startPc with the stack at startSp.
void Run(VMState* state, ScriptValue* result, int32_t startPc, uint8_t* startSp);
// The translated loop, from the start of the translation.
void RunDecoded(VMState* state, ScriptValue* result, const VMDecoded* decoded);

}  // namespace vmstep
