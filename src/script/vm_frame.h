#pragma once
// The translated loop's script call and return, inline in the loop: the
// same frame as DoCall's and VM_ReturnFromFrame's (vm_call.cpp), except
// that what only the checking loop reads is left alone (VMState::shapes,
// codeData and codeSize are stale until the run hands over to that loop,
// which sets them) and the frame's result is written only by the return.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/memory_manager.h"
#include "script/code.h"
#include "script/function_table.h"
#include "script/vm_call.h"
#include "script/vm_state.h"

struct VMInsn;
struct VMDecoded;

// Where the translated loop's caller goes on: its next instruction, its
// translation and its local slots.  They are kept in the callee's frame, in
// the room of the frame's result, which nothing reads before the return
// writes it; each part on its own, so that they go straight between
// registers and the frame.
struct VMResume {
    const VMInsn* ip;
    const VMDecoded* decoded;
    int32_t slotBase;
};
static_assert(sizeof(VMResume) <= sizeof(ScriptValue), "the caller's resume point fits the frame's result");
__attribute__((always_inline)) inline void VM_KeepResume(VMFrame* frame, const VMInsn* ip, const VMDecoded* decoded,
                                                         int32_t slotBase) {
    uint8_t* room = reinterpret_cast<uint8_t*>(&frame->result);
    memcpy(room + offsetof(VMResume, ip), &ip, sizeof(ip));
    memcpy(room + offsetof(VMResume, decoded), &decoded, sizeof(decoded));
    memcpy(room + offsetof(VMResume, slotBase), &slotBase, sizeof(slotBase));
}
__attribute__((always_inline)) inline void VM_TakeResume(const VMFrame* frame, const VMInsn** ip,
                                                         const VMDecoded** decoded, int32_t* slotBase) {
    const uint8_t* room = reinterpret_cast<const uint8_t*>(&frame->result);
    memcpy(ip, room + offsetof(VMResume, ip), sizeof(*ip));
    memcpy(decoded, room + offsetof(VMResume, decoded), sizeof(*decoded));
    memcpy(slotBase, room + offsetof(VMResume, slotBase), sizeof(*slotBase));
}

// The argument slots (Code_Argument_Slots(), fixed for the process).
inline constexpr ArgumentSlots* g_VMArgumentSlots = &g_argumentSlots;

// The called script's code becomes the running code, from its start, over
// the frame just opened (its n arguments already in the slots); it starts on
// the shared empty locals list and takes a list of its own on its first write.
__attribute__((always_inline)) inline void VM_RunCallee(VMFrame* frame, const CCode* script, int32_t n,
                                                        VMState* state) {
    state->frame = static_cast<int32_t>(VM_Top(state) - reinterpret_cast<uint8_t*>(frame));
    state->code = script->Code();
    state->debug = script->DebugTable();
    state->source = script->VMSource();
    state->name = script->Name();
    state->breakLine = 0;
    state->openEnvs = 0;
    state->pc = 0;
    g_VMArgumentCount = n;
    state->locals = &g_VMNoLocals;
    ++state->depth;
}

// Opens the frame of `script` over its n arguments with `room` bytes to
// spare below it; short of room (or while "-trace" prints calls) the
// general path opens it, *roomy is false, and the loop then makes the room.
__attribute__((always_inline)) inline uint8_t* VM_EnterScriptFast(const CCode* script, uint8_t* sp, int32_t n,
                                                                  int32_t nextPc, VMState* state, int32_t room,
                                                                  bool* roomy) {
    uint8_t* argsEnd = sp + n * kVMValueSlot;
    VMFrame* frame = reinterpret_cast<VMFrame*>(argsEnd - sizeof(VMFrame));
    ArgumentSlots* slots = g_VMArgumentSlots;
    int32_t used = slots->used;
    // The caller's saved slots must end below the arguments, which move
    // into the slots: the saved and the moved together fit what the frame
    // has from its saved slots to its end.
    constexpr int32_t kSavedRoom = static_cast<int32_t>(sizeof(VMFrame) - offsetof(VMFrame, savedArguments));
    if (__builtin_expect(reinterpret_cast<uint8_t*>(frame) - room < state->limit ||
                             (used + n) * static_cast<int32_t>(sizeof(ArgumentSlot)) > kSavedRoom || g_VMTrace,
                         0)) {
        *roomy = false;
        return VM_EnterScript(script, sp, n, nextPc, state);
    }
    *roomy = true;
    frame->savedCount = used;
    if (__builtin_expect((n | used) <= 1, 1)) {
        // One argument at most in and out (most calls): no loops.
        ArgumentSlot in{VALUE_REAL, nullptr, 0.0};
        if (n == 1) {
            const ScriptValue& v = VM_Value(sp);
            in = ArgumentSlot{v.kind, v.kind == VALUE_STRING ? v.str : nullptr, v.real};
        }
        if (used == 1) frame->savedArguments[0] = slots->slot[0];
        slots->slot[0] = in;
    } else {
        for (int32_t i = 0; i < used; ++i) frame->savedArguments[i] = slots->slot[i];
        for (int32_t i = 0; i < n; ++i) {
            const ScriptValue& v = VM_Value(sp + i * kVMValueSlot);
            slots->slot[i] = ArgumentSlot{v.kind, v.kind == VALUE_STRING ? v.str : nullptr, v.real};
        }
        for (int32_t i = n; i < used; ++i) slots->slot[i] = ArgumentSlot{VALUE_REAL, nullptr, 0.0};
    }
    slots->used = n;
    VM_KeepCaller(frame, state, nextPc);
    VM_RunCallee(frame, script, n, state);
    return reinterpret_cast<uint8_t*>(frame);
}

// Closes the innermost frame, the ScriptValue on top its result; returns
// where the caller finds it, and where the caller goes on (VM_TakeResume).
__attribute__((always_inline)) inline uint8_t* VM_LeaveFrameFast(uint8_t* sp, VMState* state, const VMInsn** ip,
                                                                 const VMDecoded** decoded, int32_t* slotBase) {
    ScriptValue value = VM_Value(sp);
    if (state->envLists != nullptr) VM_FreeEnvLists(state, state->depth);
    VMFrame* frame = VM_FrameAt(state, state->frame);
    VM_TakeResume(frame, ip, decoded, slotBase);
    --state->depth;
    state->pc = frame->returnPc;
    VM_ReleaseFrameLocals(state->locals);
    VM_RestoreCaller(state, frame);
    // The callee's argument texts freed, the caller's slots back.
    ArgumentSlots* slots = g_VMArgumentSlots;
    if (__builtin_expect(slots->used <= 1 && frame->savedCount <= 1, 1)) {
        if (slots->used == 1 && slots->slot[0].text != nullptr) MEM_FREE(slots->slot[0].text);
        slots->slot[0] = frame->savedCount == 1 ? frame->savedArguments[0] : ArgumentSlot{VALUE_REAL, nullptr, 0.0};
        slots->used = frame->savedCount;
    } else {
        VM_RestoreArguments(frame);
    }
    frame->result = value;
    return reinterpret_cast<uint8_t*>(&frame->result);
}
