#include "script/vm_call.h"

#include <cstring>

#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "script/code.h"
#include "script/function_table.h"
#include "script/instance_lookup.h"
#include "script/variables.h"
#include "script/vm_buffer.h"
#include "script/vm_error.h"
#include "script/vm_frame.h"
#include "script/vm_state.h"

namespace {


// The list of a with-environment over three or more instances.  It is
// allocated right before its entries: entry 0 holds null, then the
// instances from the first to the last but one, in walking order.
struct VMEnvList {
    VMEnvList* outer;  // the list opened before this one in the same run, or null
    int32_t depth;     // the frame depth that opened it
    int32_t count;
};

CInstance** Entries(VMEnvList* list) { return reinterpret_cast<CInstance**>(list + 1); }

// The marker on top of a list-form environment; instance pointers and the
// 0 word of the one-by-one form are never all ones.
constexpr int64_t kEnvListMarker = -1;

// ---- argument slots ----------------------------------------------------------

// A script call moves the caller's argument slots into its frame and the
// call's arguments into the slots, texts changing owner, never copied;
// only the slots that can hold anything but real 0 (below the bound) move.
constexpr ArgumentSlot kEmptySlot = {VALUE_REAL, nullptr, 0.0};
constexpr ArgumentSlots* g_slots = &g_argumentSlots;

void SaveArguments(VMFrame* frame) {
    ArgumentSlots* slots = g_slots;
    frame->savedCount = slots->used;
    for (int32_t i = 0; i < slots->used; ++i) {
        frame->savedArguments[i] = slots->slot[i];
        slots->slot[i] = kEmptySlot;
    }
    slots->used = 0;
}

__attribute__((always_inline)) inline void RestoreArguments(VMFrame* frame) {
    ArgumentSlots* slots = g_slots;
    for (int32_t i = 0; i < slots->used; ++i) {
        if (slots->slot[i].text != nullptr) MEM_FREE(slots->slot[i].text);
        slots->slot[i] = i < frame->savedCount ? frame->savedArguments[i] : kEmptySlot;
    }
    for (int32_t i = slots->used; i < frame->savedCount; ++i) slots->slot[i] = frame->savedArguments[i];
    slots->used = frame->savedCount;
}

// The call's arguments into the slots (emptied by SaveArguments).
void LoadArguments(const ArgumentSlot* arguments, int32_t n) {
    ArgumentSlots* slots = g_slots;
    for (int32_t i = 0; i < n; ++i) slots->slot[i] = arguments[i];
    slots->used = n;
}

// A stacked argument as its slot holds it, the text changing owner.
inline ArgumentSlot ArgumentOf(const ScriptValue& v) {
    return ArgumentSlot{v.kind, v.kind == VALUE_STRING ? v.str : nullptr, v.real};
}

// Arguments 0 .. n - 1 lie from sp upward, argument 0 on top.
void FreeArguments(uint8_t* sp, int32_t n) {
    for (int32_t k = 0; k < n; ++k) ScriptValue_Free(&VM_Value(sp + k * kVMValueSlot));
}

// Pops the n arguments and pushes the result in their place.
uint8_t* ReplaceArguments(uint8_t* sp, int32_t n, const ScriptValue& result) {
    FreeArguments(sp, n);
    uint8_t* out = sp + n * kVMValueSlot - kVMValueSlot;
    VM_Value(out) = result;
    return out;
}

uint8_t* CallBuiltIn(int32_t id, uint8_t* sp, int32_t n, VMState* state) {
    FunctionEntry* entry = Function_Entry(id);
    if (entry == nullptr || entry->handler == nullptr) {
        VM_Error(state, "DoCall :: Execution Engine - unknown function %d", id);
        return sp;
    }
    if (g_VMTrace) dbg_csol.Output("func call = %s\n", entry->name);
    ScriptValue result = ScriptValue_Zero();
    entry->handler(&result, state->self, state->other, n, reinterpret_cast<ScriptValue*>(sp));
    // A fatal error in code the built-in ran ends this run too.
    if (VM_FatalErrorOccurred()) state->failed = true;
    return ReplaceArguments(sp, n, result);
}

uint8_t* CallExtension(int32_t id, uint8_t* sp, int32_t n, VMState* state) {
    ScriptValue result = ScriptValue_Zero();
    Function_Call(id, &result, state->self, state->other, n, reinterpret_cast<ScriptValue*>(sp));
    if (VM_FatalErrorOccurred()) state->failed = true;
    return ReplaceArguments(sp, n, result);
}

// Opens a frame over the arguments and switches the state to the script.
uint8_t* EnterScript(const CCode* script, uint8_t* sp, int32_t n, int32_t nextPc, VMState* state) {
    uint8_t* argsEnd = sp + n * kVMValueSlot;
    if (argsEnd - static_cast<int32_t>(sizeof(VMFrame)) < state->limit) {
        sp = VM_GrowStack(state, sp);
        if (state->failed) return sp;
        argsEnd = sp + n * kVMValueSlot;
    }
    if (g_VMTrace) dbg_csol.Output("script call = %s\n", script->Name() != nullptr ? script->Name() : "");
    VMFrame* frame = reinterpret_cast<VMFrame*>(argsEnd - sizeof(VMFrame));
    // The frame's end overlaps the arguments (its head never does).  When the
    // caller's saved slots end below them, the slots are saved first and the
    // arguments move straight in; otherwise they move out first.
    if (reinterpret_cast<uint8_t*>(&frame->savedArguments[g_slots->used]) <= sp) {
        SaveArguments(frame);
        ArgumentSlot* slot = g_slots->slot;
        for (int32_t i = 0; i < n; ++i) slot[i] = ArgumentOf(VM_Value(sp + i * kVMValueSlot));
        g_slots->used = n;
    } else {
        ArgumentSlot arguments[kArgumentSlotCount];
        for (int32_t i = 0; i < n; ++i) arguments[i] = ArgumentOf(VM_Value(sp + i * kVMValueSlot));
        SaveArguments(frame);
        LoadArguments(arguments, n);
    }
    VM_KeepCaller(frame, state, nextPc);
    frame->result = ScriptValue_Zero();
    VM_RunCallee(frame, script, n, state);
    // What only the checking loop reads.
    state->codeData = script->Code()->Data();
    state->codeSize = script->Code()->Size();
    state->shapes = VM_ShapesOf(script->Code());
    return reinterpret_cast<uint8_t*>(frame);
}

// Closes the innermost frame, leaving `value` (owned) where the caller sees it.
uint8_t* LeaveFrame(const ScriptValue& value, VMState* state) {
    if (state->envLists != nullptr) VM_FreeEnvLists(state, state->depth);
    VMFrame* frame = VM_FrameAt(state, state->frame);
    --state->depth;
    state->pc = frame->returnPc;
    VM_ReleaseFrameLocals(state->locals);
    VM_RestoreCaller(state, frame);
    state->codeData = frame->code->Data();
    state->codeSize = frame->code->Size();
    state->shapes = VM_ShapesOf(frame->code);
    RestoreArguments(frame);
    frame->result = value;
    return reinterpret_cast<uint8_t*>(&frame->result);
}

// ---- with-environments -------------------------------------------------------

struct Collected {
    CInstance** items;
    int32_t count;
    int32_t capacity;
};

// Whether a with-body runs for the instance: one destroyed or deactivated
// (by an earlier pass of the body, or before the statement) is passed over.
// The pointers stay valid meanwhile: instances are freed only after the end
// step and when a room ends, never while code runs.
bool TakesItsTurn(CInstance* instance) {
    return !Instance_IsMarkedForDeletion(instance) && !Instance_IsDeactivated(instance);
}

bool CollectLive(CInstance* instance, void* context) {
    Collected* c = static_cast<Collected*>(context);
    if (instance == nullptr) return false;  // an entry without instance ends an object's list
    // The active list and the objects' lists never hold deactivated instances.
    if (Instance_IsMarkedForDeletion(instance)) return true;
    if (c->count == c->capacity) {
        c->capacity = c->capacity == 0 ? 16 : c->capacity * 2;
        c->items = static_cast<CInstance**>(MEM_REALLOC(c->items, sizeof(CInstance*) * c->capacity));
    }
    c->items[c->count++] = instance;
    return true;
}

uint8_t* PushWord(uint8_t* sp, int64_t word) {
    sp -= kVMSlot;
    VM_Long(sp) = word;
    return sp;
}

uint8_t* PushPointer(uint8_t* sp, void* pointer) {
    sp -= kVMSlot;
    VM_Pointer(sp) = pointer;
    return sp;
}

// Lays out the environment over the collected instances (self and other
// already saved below sp) and makes the first to run self.
uint8_t* OpenOverInstances(Collected* c, uint8_t* sp, VMState* state, bool* skip) {
    if (c->count == 0) {
        *skip = true;
        return PushWord(sp, 0);
    }
    if (c->count <= 2) {
        sp = PushWord(sp, 0);
        if (c->count == 2) sp = PushPointer(sp, c->items[1]);
        state->self = c->items[0];
        return sp;
    }
    // Three or more: the body runs from the last back to the first.
    int32_t n = c->count;
    VMEnvList* list = static_cast<VMEnvList*>(MEM_ALLOC(sizeof(VMEnvList) + sizeof(CInstance*) * n));
    list->outer = reinterpret_cast<VMEnvList*>(state->envLists);
    list->depth = state->depth;
    list->count = n;
    state->envLists = list;
    CInstance** entries = Entries(list);
    entries[0] = nullptr;
    for (int32_t k = 0; k < n - 1; ++k) entries[k + 1] = c->items[k];
    sp = PushPointer(sp, list);
    sp = PushPointer(sp, entries + n);
    sp = PushWord(sp, kEnvListMarker);
    state->self = c->items[n - 1];
    return sp;
}

void UnlinkEnvList(VMState* state, VMEnvList* list) {
    VMEnvList** link = reinterpret_cast<VMEnvList**>(&state->envLists);
    while (*link != nullptr && *link != list) link = &(*link)->outer;
    if (*link == list) *link = list->outer;
    MEM_FREE(list);
}

// Pops the saved other and self back into the state.
uint8_t* CloseEnv(uint8_t* sp, VMState* state) {
    --state->openEnvs;
    state->other = static_cast<CInstance*>(VM_Pointer(sp));
    state->self = static_cast<CInstance*>(VM_Pointer(sp + kVMSlot));
    return sp + 2 * kVMSlot;
}

}  // namespace

ScriptCodeSource g_VMScriptSource = nullptr;

void VM_SetScriptCodeSource(ScriptCodeSource source) { g_VMScriptSource = source; }


uint8_t* VM_EnterScript(const CCode* script, uint8_t* sp, int32_t n, int32_t nextPc, VMState* state) {
    return EnterScript(script, sp, n, nextPc, state);
}

void VM_RestoreArguments(VMFrame* frame) { RestoreArguments(frame); }

void VM_AbandonFrames(VMState* state) {
    while (state->depth > 0) {
        VMFrame* frame = VM_FrameAt(state, state->frame);
        --state->depth;
        VM_ReleaseFrameLocals(state->locals);
        state->locals = frame->locals;
        g_VMArgumentCount = frame->argumentCount;
        RestoreArguments(frame);  // frees the callee's texts, gives the caller its own back
        state->frame = frame->outerFrame;
    }
}

uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, int32_t nextPc, VMState* state) {
    if (VM_T1(word) != VT_INT) {
        VM_Error(state, "DoCall :: Execution Engine type error");
        return sp;
    }
    int32_t n = VM_Immediate(word);
    int32_t id;
    memcpy(&id, operand, sizeof(id));
    if (n < 0 || n > kArgumentSlotCount) {
        VM_Error(state, "DoCall :: Execution Engine type error");
        return sp;
    }
    if (id >= kExtensionIdBase) return CallExtension(id, sp, n, state);
    if (id < kScriptIdBase) return CallBuiltIn(id, sp, n, state);
    const CCode* script = g_VMScriptSource != nullptr ? g_VMScriptSource(id - kScriptIdBase) : nullptr;
    if (script == nullptr || script->Code() == nullptr || script->Code()->Size() == 0)
        return ReplaceArguments(sp, n, ScriptValue_Zero());
    return EnterScript(script, sp, n, nextPc, state);
}

uint8_t* VM_ToValue(uint8_t t1, uint8_t* sp) {
    if (t1 == VT_VAR) return sp;
    ScriptValue value = VM_SlotValue(t1, sp);
    uint8_t* out = sp + VM_SlotSize(t1) - kVMValueSlot;
    VM_Value(out) = value;
    return out;
}

uint8_t* VM_ReturnFromFrame(uint8_t t1, uint8_t* sp, VMState* state) {
    sp = VM_ToValue(t1, sp);
    return LeaveFrame(VM_Value(sp), state);
}

uint8_t* VM_ExitFrame(uint8_t*, VMState* state) { return LeaveFrame(ScriptValue_Zero(), state); }

uint8_t* VM_PushEnv(uint8_t* sp, VMState* state, bool* skip) {
    *skip = false;
    int32_t target = VM_Int(sp);
    sp += kVMSlot;
    if (target == -5 || target == -7) {
        VM_Error(state, target == -5 ? "Cannot use global in with statement" : "Cannot use local in with statement");
        return sp;
    }
    CInstance* self = state->self;
    CInstance* other = state->other;
    sp = PushPointer(sp, self);
    sp = PushPointer(sp, other);
    ++state->openEnvs;
    if (target == -1 || target == -6) {
        state->other = self;
        return PushWord(sp, 0);
    }
    if (target == -2) {
        state->self = other;
        state->other = self;
        return PushWord(sp, 0);
    }
    if (target >= kUserVariableBase) {
        CInstance* instance = Instance_Find(target);
        if (instance == nullptr || !TakesItsTurn(instance)) {
            *skip = true;
        } else {
            state->self = instance;
            state->other = self;
        }
        return PushWord(sp, 0);
    }
    if (target != -3 && target < 0) {
        *skip = true;  // noone, and any target that names nobody
        return PushWord(sp, 0);
    }
    Collected c{nullptr, 0, 0};
    if (target == -3)
        Instance_ForEachActive(CollectLive, &c);
    else if (Object_Find(target) != nullptr)
        Instance_ForEachOfObject(target, CollectLive, &c);
    sp = OpenOverInstances(&c, sp, state, skip);
    if (!*skip) state->other = self;
    MEM_FREE(c.items);
    return sp;
}

uint8_t* VM_PopEnv(uint8_t types, uint8_t* sp, VMState* state, bool* again) {
    *again = false;
    if (state->openEnvs == 0) {
        // Only damaged code gets here: there are no environment words to read.
        VM_Error(state, "PopEnv :: Execution Error - no environment");
        return sp;
    }
    bool unwind = types == kPopEnvUnwind;
    if (VM_Long(sp) == kEnvListMarker) {
        VMEnvList* list = static_cast<VMEnvList*>(VM_Pointer(sp + 2 * kVMSlot));
        CInstance**& cursor = reinterpret_cast<CInstance**&>(VM_Pointer(sp + kVMSlot));
        while (!unwind) {
            CInstance* next = *--cursor;
            if (next == nullptr) break;
            if (!TakesItsTurn(next)) continue;
            state->self = next;
            *again = true;
            return sp;
        }
        UnlinkEnvList(state, list);
        return CloseEnv(sp + 3 * kVMSlot, state);
    }
    for (;;) {
        CInstance* next = static_cast<CInstance*>(VM_Pointer(sp));
        sp += kVMSlot;
        if (next == nullptr) break;
        if (unwind || !TakesItsTurn(next)) continue;
        state->self = next;
        *again = true;
        return sp;
    }
    return CloseEnv(sp, state);
}

void VM_FreeEnvLists(VMState* state, int32_t depth) {
    VMEnvList* list = reinterpret_cast<VMEnvList*>(state->envLists);
    while (list != nullptr && list->depth >= depth) {
        VMEnvList* outer = list->outer;
        MEM_FREE(list);
        list = outer;
    }
    state->envLists = list;
}
