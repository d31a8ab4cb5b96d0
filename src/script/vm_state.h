#pragma once
// The VM's run state and its value stack, shared by the dispatch loop, the
// operators, calls and environments, and the error report.  Not for the
// rest of the program: it runs code through VM_Execute (vm_exec.h).
//
// The value stack on 64-bit
// -------------------------
// The instruction format was made for a 32-bit machine, where a string on
// the stack was a 4-byte pointer and a ScriptValue 16 bytes.  Here the code
// words keep that layout byte for byte, and the values on the stack get
// wider slots instead:
//   - every scalar (double, int32, int64, boolean, string pointer, the
//     pushed immediate) takes one 8-byte slot; an int32 or boolean lives in
//     the slot's low 4 bytes;
//   - a ScriptValue takes sizeof(ScriptValue) = 24 bytes;
// so every slot is 8-byte aligned and holds a whole pointer.  What needed a
// 32-bit address in a word goes elsewhere: push.s carries an index into the
// string-constant table (vm_buffer.h); the saved self and other of a
// with-environment and the list pointer of its list form are 8-byte slots.
// The code generator still derives result types from the 32-bit sizes
// (VM_StackSize32), so the code it emits is what a 32-bit build emitted.
// The byte limits of the stack (growth margin, growth step, overflow limit,
// trace threshold) are twice their 32-bit figures, because a slot is at
// most twice as wide: the same scripts fit.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "script/function_table.h"
#include "script/script_value.h"
#include "script/variable_list.h"
#include "script/vm_buffer.h"
#include "script/vm_opcodes.h"

class CInstance;
class CVariableList;

constexpr int32_t kVMSlot = 8;                                  // bytes of a scalar slot
constexpr int32_t kVMValueSlot = sizeof(ScriptValue);           // bytes of a ScriptValue slot
constexpr int32_t kVMStackInitial = 2 * 16384;                  // bytes of a new run's stack
constexpr int32_t kVMStackGrowth = 2 * 16384;                   // grown by this much at a time
constexpr int32_t kVMStackMargin = 2 * 1024;                    // grow when less remains below sp
constexpr int32_t kVMStackLimit = 2 * 131072;                   // "Stack overflow..." beyond this
// Bytes above the initial sp.  Damaged precompiled code may pop more than
// it pushed; the loop stops it after the instruction, and this reserve holds
// what one instruction can take: 16 call arguments of one ScriptValue each.
constexpr int32_t kVMTopReserve = 16 * kVMValueSlot + 2 * kVMSlot;
constexpr int32_t kVMMaxNestedRuns = 128;                       // runs started by built-ins inside runs
constexpr int32_t kVMPumpInterval = 4096;                       // branches between two message pumps
static_assert(kVMValueSlot % kVMSlot == 0, "slots must keep 8-byte alignment");

// A value's slot size on this machine's stack; 0 for types that push nothing.
constexpr int32_t VM_SlotSize(uint8_t type) {
    return type == VT_VAR ? kVMValueSlot : (type <= VT_STRING || type == VT_INLINE) ? kVMSlot : 0;
}

// A script call's record on the value stack; it ends where the call's
// arguments ended, and its last member is where the returned value is left.
struct VMFrame {
    int32_t returnPc;
    int32_t breakLine;
    int32_t argumentCount;  // the argument count global before the call
    int32_t outerFrame;     // the previous innermost frame, as an offset from the stack top
    int32_t openEnvs;       // the caller's open with-environments
    int32_t savedCount;     // argument slots moved into savedArguments (the slots' bound then)
    CInstance* self;
    CInstance* other;
    const VMBuffer* code;
    const VMBuffer* debug;
    const char* source;
    const char* name;
    CVariableList* locals;
    ArgumentSlot savedArguments[kArgumentSlotCount];  // the caller's slots, texts owned; savedCount valid
    ScriptValue result;
};
static_assert(sizeof(VMFrame) % kVMSlot == 0, "a frame keeps the slots aligned");
// The frame's size decides how deep scripts recurse before "Stack overflow...":
// it stays what it was when every slot was saved as a whole ScriptValue.
static_assert(sizeof(VMFrame) == 10 * 8 + 17 * sizeof(ScriptValue), "a frame keeps its size");

struct VMState {
    // The stack: [base, base + size); it grows downward from the top.  Frame
    // positions are kept as offsets from the top, so that growing the block
    // (which moves it) leaves them valid.
    uint8_t* base;
    int32_t size;
    uint8_t* limit;  // base + margin: below this the stack must grow first
    uint8_t* floor;  // the empty stack's sp (top - reserve): above it the stack underflowed
    int32_t level;   // nesting level of this run (its cached stack block)
    // What the loop tests sp against before each instruction: limit and
    // floor - limit normally; while the diagnostics watch (trace, break
    // points) a bound that every sp fails, so each instruction takes the
    // rare path, where they look.
    uint8_t* loopLimit;
    uintptr_t loopSpan;
    bool watching;

    // Who runs and what runs: a script call keeps these seven in its frame
    // (VMFrame::self on, in the same order) and its return puts them back.
    CInstance* self;
    CInstance* other;
    const VMBuffer* code;
    const VMBuffer* debug;  // pairs (code offset, source position), or null
    const char* source;
    const char* name;
    CVariableList* locals;

    // What the checking loop reads of the code (the translated loop leaves
    // them stale and sets them when it hands the run over).
    const uint8_t* codeData;
    int32_t codeSize;
    const uint8_t* shapes;  // the code's side table (VM_ShapesOf)

    int32_t pc;          // offset of the instruction being run (kept current for errors)
    int32_t frame;       // innermost frame, offset from the top; the initial sp at depth 0
    int32_t depth;       // frames opened by call in this run
    int32_t breakLine;
    void* envLists;      // open with-environment lists of three or more instances, innermost first
    int32_t openEnvs;    // with-environments open in this run (a popenv needs one)
    int32_t slotBase;    // the innermost frame's local slots (vm_exec.cpp), while the translation runs
    bool exited;         // the code ended through exit at depth 0: the result stays untouched
    bool failed;         // a silent error ended the run
    int32_t failedPc;    // the pc of the instruction that failed (VM_Error keeps it)
    // The stack could not grow for the instruction at failedPc (a stack
    // overflow): it has taken nothing, so the stack is as it found it.
    bool failedBefore;
    uint8_t* endSp;      // sp when the loop ended
};

inline uint8_t* VM_Top(const VMState* state) { return state->base + state->size; }
inline uint8_t* VM_InitialSp(const VMState* state) { return VM_Top(state) - kVMTopReserve; }
inline VMFrame* VM_FrameAt(const VMState* state, int32_t offset) {
    return reinterpret_cast<VMFrame*>(VM_Top(state) - offset);
}

// Typed access to stack slots.  The block comes from the memory manager and
// has no declared type; every slot is 8-byte aligned.
inline int32_t& VM_Int(uint8_t* slot) { return *reinterpret_cast<int32_t*>(slot); }
inline int64_t& VM_Long(uint8_t* slot) { return *reinterpret_cast<int64_t*>(slot); }
inline double& VM_Double(uint8_t* slot) { return *reinterpret_cast<double*>(slot); }
inline char*& VM_String(uint8_t* slot) { return *reinterpret_cast<char**>(slot); }
inline void*& VM_Pointer(uint8_t* slot) { return *reinterpret_cast<void**>(slot); }
inline ScriptValue& VM_Value(uint8_t* slot) { return *reinterpret_cast<ScriptValue*>(slot); }
inline bool VM_Bool(uint8_t* slot) { return (*slot) != 0; }  // the lowest byte

// The value of a slot of type t as a ScriptValue (a string's text changes
// owner); real 0 for the types that have no value.
inline ScriptValue VM_SlotValue(uint8_t t, uint8_t* slot) {
    switch (t) {
    case VT_VAR: return VM_Value(slot);
    case VT_DOUBLE: return ScriptValue{VALUE_REAL, nullptr, VM_Double(slot)};
    case VT_INT: return ScriptValue{VALUE_REAL, nullptr, static_cast<double>(VM_Int(slot))};
    case VT_LONG: return ScriptValue{VALUE_REAL, nullptr, static_cast<double>(VM_Long(slot))};
    case VT_BOOL: return ScriptValue{VALUE_REAL, nullptr, VM_Bool(slot) ? 1.0 : 0.0};
    case VT_STRING: return ScriptValue{VALUE_STRING, VM_String(slot), 0.0};
    default: return ScriptValue_Zero();
    }
}

// ---- run-wide state shared by nested runs ---------------------------------

// The i32 that argument_count reads; saved and restored by every run and call.
extern int32_t g_VMArgumentCount;
// The state's and the frame's self .. locals, one block in the same order.
constexpr size_t kVMCallerBytes = offsetof(VMState, locals) + sizeof(CVariableList*) - offsetof(VMState, self);
static_assert(offsetof(VMFrame, locals) - offsetof(VMFrame, self) == offsetof(VMState, locals) - offsetof(VMState, self) &&
                  offsetof(VMFrame, code) - offsetof(VMFrame, self) == offsetof(VMState, code) - offsetof(VMState, self) &&
                  offsetof(VMFrame, name) - offsetof(VMFrame, self) == offsetof(VMState, name) - offsetof(VMState, self),
              "the frame keeps self .. locals as the state lays them out");
// What a script call keeps of its caller in the call's frame, so that the
// return can put the run back as it was (VM_RestoreCaller).
__attribute__((always_inline)) inline void VM_KeepCaller(VMFrame* frame, const VMState* state, int32_t nextPc) {
    frame->returnPc = nextPc;
    frame->breakLine = state->breakLine;
    frame->argumentCount = g_VMArgumentCount;
    frame->outerFrame = state->frame;
    frame->openEnvs = state->openEnvs;
    memcpy(&frame->self, &state->self, kVMCallerBytes);
}
// What VM_KeepCaller kept, back in the state, but the pc; the callee's
// locals list must be released first (VM_ReleaseFrameLocals).
__attribute__((always_inline)) inline void VM_RestoreCaller(VMState* state, const VMFrame* frame) {
    state->breakLine = frame->breakLine;
    state->frame = frame->outerFrame;
    state->openEnvs = frame->openEnvs;
    g_VMArgumentCount = frame->argumentCount;
    memcpy(&state->self, &frame->self, kVMCallerBytes);
}
// The comparison epsilon (math_set_epsilon sets it).
extern double g_VMEpsilon;
// A comparison of two numbers by their difference d, within the epsilon.
__attribute__((always_inline)) inline bool VM_TestDifference(uint8_t opcode, double d) {
    double e = g_VMEpsilon;
    switch (opcode) {
    case OP_SLT: return d < -e;
    case OP_SLE: return d <= e;
    case OP_SEQ: return -e < d && d < e;
    case OP_SNE: return d < -e || d > e;
    case OP_SGE: return d >= -e;
    default: return d > e;
    }
}
// The "-trace" option.
extern bool g_VMTrace;

// The side table of a code buffer, made on its first run: for each word
// offset, which of the loop's fused sequences starts there, as far as the
// words alone decide it (the values are still checked when it runs).
const uint8_t* VM_MakeShapes(const VMBuffer* code);
inline const uint8_t* VM_ShapesOf(const VMBuffer* code) {
    const uint8_t* shapes = code->Shapes();
    return __builtin_expect(shapes != nullptr, 1) ? shapes : VM_MakeShapes(code);
}

// The locals pool: one list per nesting level (a run or a script frame),
// made on first use and kept, so that a call rarely allocates.
struct VMLocalsPool {
    CVariableList** lists;
    int32_t capacity;
    int32_t level;
};
extern VMLocalsPool g_VMLocals;
// Takes one level of the pool (a cleared list) / gives it back.  Inline:
// a script call takes one; the common case is a made, empty list.
CVariableList* VM_TakeLocalsSlow();
inline CVariableList* VM_TakeLocals() {
    VMLocalsPool& pool = g_VMLocals;
    if (pool.level < pool.capacity) {
        CVariableList* list = pool.lists[pool.level];
        if (list != nullptr && list->Count() == 0) {
            ++pool.level;
            return list;
        }
    }
    return VM_TakeLocalsSlow();
}
inline void VM_ReleaseLocals() { --g_VMLocals.level; }
// A called script starts on this shared list, always empty, and takes a
// level of the pool only when it first writes a local: calls that use none
// take nothing.  Reads see it as the empty list it stands for.
extern CVariableList g_VMNoLocals;
// The running frame's own list, taken now if it has none yet.
inline CVariableList* VM_WritableLocals(VMState* state);
// Gives back the level the innermost frame took, if it took one.
inline void VM_ReleaseFrameLocals(const CVariableList* locals) {
    if (locals != &g_VMNoLocals) VM_ReleaseLocals();
}

// Sets loopLimit, loopSpan and watching from the stack bounds and the diagnostics.
void VM_SetLoopBounds(VMState* state);

// Grows the stack block by one step, keeping every value; returns the moved
// sp.  Beyond the limit it reports "Stack overflow..." (fatal).
uint8_t* VM_GrowStack(VMState* state, uint8_t* sp);


// The source line of the running pc, or -1 without a debug table.
int32_t VM_StateLine(const VMState* state, const VMBuffer* debug, const char* source, int32_t pc);

inline CVariableList* VM_WritableLocals(VMState* state) {
    if (__builtin_expect(state->locals == &g_VMNoLocals, 0)) state->locals = VM_TakeLocals();
    return state->locals;
}
