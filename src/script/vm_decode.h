#pragma once
// The in-memory form the dispatch loop runs: each code buffer, once it has
// passed the verifier, is translated on its first run into an array of
// decoded instructions (one per instruction of the words, in order, then
// one that ends the code).  The words stay as they are: the disassembler,
// the trace, break points, the debug table and error reports keep reading
// them and their byte offsets.
//
// A decoded instruction holds its operands decoded, its branch target as a
// pointer, and, where one of the loop's fused sequences starts, the whole
// sequence as one step.  Every instruction inside a fused sequence keeps its
// own entry too, so that a branch into the middle of one runs the single
// steps from there.  Locals ("var" variables named without an index) are
// numbered per buffer: the loop keeps, per frame, one slot per number that
// caches the local's node in the frame's locals list once it exists.  The
// list stays what holds the locals (error reports, arrays and nested reads
// reach them there), so the slots change nothing a script can see.
//
// A buffer the verifier refuses gets no translation: the checking loop runs it.
#include <cstdint>
#include <cstring>

#include "script/variables.h"
#include "script/vm_buffer.h"
#include "script/vm_opcodes.h"

// ---- the fused sequences ------------------------------------------------------------
//
// Which of the loop's fused sequences starts at a word depends on the words
// alone (and on the values only for whether it runs).  The checking loop
// keeps one byte per word offset of these (VM_ShapesOf); the translation
// below turns them into fused instructions.

enum Shape : uint8_t {
    SHAPE_NONE = 0,           // nothing recognised: the single step
    SHAPE_LOCAL,              // push.v / pop.v / pop.i of a local, nothing fused after it
    SHAPE_LOCAL_ADD_K,        // push.v L  push.e K  add.i.v  pop.v.v L
    SHAPE_LOCAL_COMPARE_E,    // push.v L  push.e K  slt..sgt.i.v  bt/bf
    SHAPE_LOCAL_COMPARE_I,    // push.v L  push.i K  slt..sgt.i.v  bt/bf
    SHAPE_LOCAL_APPEND,       // push.v L  push.s K  add.s.v  pop.v.v L
    SHAPE_INLINE_ARITH,       // push.e K  add/sub/mul/div/mod.i.v
    SHAPE_INLINE_ARITH_STORE, // the same, then pop.v.v of a local
    SHAPE_INLINE_COMPARE,     // push.e K  slt..sgt.i.v
    SHAPE_INLINE_INDEX,       // push.e K  push.v L  conv.v.i
    SHAPE_STORE,              // add/sub/mul.v.v, then pop.v.v of a local
    // push.v of a built-in variable below kUserVariableDispatch through
    // target -6, -1 or -2, no index (argument0..15 and argument are the ones
    // the loop reads itself):
    SHAPE_ARGUMENT,           // nothing fused after it
    SHAPE_ARGUMENT_ADD_K,     // ... push.e K  add/sub.i.v
    SHAPE_ARGUMENT_COMPARE_E, // ... push.e K  slt..sgt.i.v  bt/bf
};

// What starts at byte offset `at` of the words.
uint8_t VM_ShapeAt(const uint8_t* data, int32_t size, int32_t at);

// The local form of a variable reference: an immediate target of -7 (a
// "var" local), no index, a user variable.
inline bool VM_LocalForm(uint32_t word, const uint8_t* operand) {
    uint32_t reference;
    memcpy(&reference, operand, sizeof(reference));
    return (reference & ~kVarRefIdMask) == (kVarRefNoIndex | kVarRefImmediateTarget) && VM_Immediate(word) == -7 &&
           static_cast<int32_t>(reference & kVarRefIdMask) >= kUserVariableDispatch;
}

// ---- the translation -------------------------------------------------------------------

// What a decoded instruction does.
enum VMDecodedOp : uint16_t {
    // one instruction of the words
    DOP_PUSH_CONST,   // push.e / .i / .b / .d / .l: the slot's 8 bytes in `bits`
    DOP_PUSH_STRING,  // push.s: constant `index`
    DOP_PUSH_VAR,     // push.v through the general path
    DOP_PUSH_LOCAL,   // push.v of local `slot`
    DOP_PUSH_ARG,     // push.v of argument slot `slot` (argumentN, or argument without index)
    DOP_PUSH_ELEMENT, // push.v of user variable `id`, target and index on the stack
    DOP_PUSH_NAMED,   // push.v of user variable `id` of target `k` (in the word), no index
    DOP_POP_VAR,      // pop through the general path (also the exchange form)
    DOP_POP_ELEMENT,  // pop.v of user variable `id`, target and index on the stack
    DOP_POP_NAMED,    // pop.v / pop.i of user variable `id` of target `k` (in the word), no index
    DOP_POP_LOCAL,    // pop.v / pop.i of local `slot`
    DOP_ADD,
    DOP_SUB,
    DOP_MUL,
    DOP_DIV,
    DOP_REM,
    DOP_MOD,
    DOP_AND,
    DOP_OR,
    DOP_XOR,
    DOP_NEG,
    DOP_NOT,
    DOP_SHL,
    DOP_SHR,
    DOP_COMPARE,  // slt .. sgt: `code` the opcode
    DOP_ADD_VV,   // add.v.v, sub.v.v, mul.v.v
    DOP_SUB_VV,
    DOP_MUL_VV,
    DOP_ADD_VV_STORE,  // the same, then pop.v.v of local `slot`
    DOP_SUB_VV_STORE,
    DOP_MUL_VV_STORE,
    DOP_CONV,
    DOP_CONV_VAR_INT,
    DOP_CONV_VAR_BOOL,
    DOP_DUP,
    DOP_POPZ,
    DOP_B,
    DOP_BT,
    DOP_BF,
    DOP_PUSHENV,
    DOP_POPENV,
    DOP_CALL,
    DOP_CALL_SCRIPT,  // call of script `id` with `k` arguments
    DOP_RET,
    DOP_EXIT,
    DOP_NOP,  // break, and operand-less words that do nothing
    DOP_END,  // the end of the code
    // fused sequences (their first instruction alone when the values do not allow them)
    DOP_LOCAL_ADD_K,     // push.v L  push.e K  add.i.v  pop.v.v L
    DOP_LOCAL_LT,        // push.v L  push.e/push.i K  slt.i.v  bt/bf (and the same for sle .. sgt)
    DOP_LOCAL_LE,
    DOP_LOCAL_EQ,
    DOP_LOCAL_NE,
    DOP_LOCAL_GE,
    DOP_LOCAL_GT,
    DOP_LOCAL_APPEND,    // push.v L  push.s K  add.s.v  pop.v.v L
    DOP_LOCAL_K_ADD,     // push.v L  push.e K  add.i.v (and the same for the four below)
    DOP_LOCAL_K_SUB,
    DOP_LOCAL_K_MUL,
    DOP_LOCAL_K_DIV,
    DOP_LOCAL_K_MOD,
    DOP_LOCAL_K_COMPARE,  // push.v L  push.e K  slt..sgt.i.v
    DOP_ARG_ADD_K,       // push.v argN  push.e K  add/sub.i.v
    DOP_ARG_LT,          // push.v argN  push.e K  slt.i.v  bt/bf (and the same for sle .. sgt)
    DOP_ARG_LE,
    DOP_ARG_EQ,
    DOP_ARG_NE,
    DOP_ARG_GE,
    DOP_ARG_GT,
    DOP_K_ADD,           // push.e K  add.i.v (and the same for the four below); `slot` >= 0: pop.v.v L follows
    DOP_K_SUB,
    DOP_K_MUL,
    DOP_K_DIV,
    DOP_K_MOD,
    DOP_K_COMPARE,       // push.e K  slt..sgt.i.v
    DOP_K_INDEX,         // push.e K  push.v L  conv.v.i
    DOP_K_INDEX_PUSH,    // the same, then push.v of element `element` (the push kSpanIndex on)
    DOP_K_INDEX_POP,     // the same, then pop.v of element `element` (the pop kSpanIndex on)
    // element sums and stores between locals and elements:
    DOP_K_INDEX_PUSH_ADD,  // DOP_K_INDEX_PUSH, then add.v.v and pop.v.v of a local (DOP_ADD_VV_STORE)
    DOP_LOCAL_INTO_ELEMENT,  // push.v L, then DOP_K_INDEX_POP of a value (a[i] = L)
    DOP_LOCAL_PLUS_ELEMENT,  // push.v L, then DOP_K_INDEX_PUSH_ADD (x = L + a[i], L += a[i])
    // push.v X, then up to kVMFusedAppends times a text (push.s, or push.v
    // of a local or a named variable) and add.s.v / add.v.v, then X's
    // target and index again (the same instructions) and pop.v.v X: the
    // texts appended to X in place.  `heldCount` is the number of texts and
    // `jump` the instruction after the pop.  By X's form, with its push's
    // fields (and the push alone when the values do not allow it):
    DOP_APPEND_LOCAL,    // a local
    DOP_APPEND_NAMED,    // target `k` in the word, no index
    DOP_APPEND_TARGET,   // target on the stack, no index
    DOP_APPEND_ELEMENT,  // target and index on the stack
    DOP_COUNT
};

// The most texts one fused append takes.
constexpr int32_t kVMFusedAppends = 8;

// How many instructions each fused sequence spans: the loop steps past a
// fused sequence by its span, an address computed without a load.
constexpr int32_t kSpanLocalAddK = 4;      // push.v L  push.e K  add.i.v  pop.v.v L
constexpr int32_t kSpanLocalAppend = 4;    // push.v L  push.s K  add.s.v  pop.v.v L
constexpr int32_t kSpanCompareBranch = 4;  // push.v  push.e/.i K  compare  bt/bf
constexpr int32_t kSpanLocalK = 3;         // push.v L  push.e K  operation
constexpr int32_t kSpanArgumentAddK = 3;   // push.v argN  push.e K  add/sub
constexpr int32_t kSpanK = 2;              // push.e K  operation
constexpr int32_t kSpanIndex = 3;          // push.e K  push.v L  conv.v.i

struct VMInsn {
    const void* handler;  // the loop's case for `op` (set when the loop first runs the translation)
    uint16_t op;
    uint8_t types;  // bits 16-23 of the word: T2 << 4 | T1
    uint8_t code;   // the opcode of the word, or of the fused sequence's operation
    // A fused comparison and branch: `jump` is the branch's target, taken
    // when the comparison holds, or when it fails for this bf form; else
    // the instruction kSpanCompareBranch on.
    bool branchOnFalse;
    int32_t pc;     // byte offset of the (first) word
    uint32_t word;
    int32_t slot;   // a local's slot number, or -1
    int32_t id;     // a variable id
    int32_t k;      // an immediate
    const uint8_t* operand;  // the operand bytes in the code words
    const VMInsn* jump;      // the branch target
    uint64_t bits;           // a pushed constant's slot
    double real;             // k as a real (-k for DOP_ARG_ADD_K's subtraction)
    // ret and exit: the values the code holds below the result there (a
    // switch's value under a with-environment), top first, by class
    // (vm_verify.h); the end: all it holds (at depth 0 the top is the
    // result).  Null when none owns anything.
    const uint8_t* held;
    int32_t heldCount;
    int32_t element;  // DOP_K_INDEX_PUSH/POP: the element's variable id (`id` is the local's)
};

struct VMDecoded {
    VMInsn* insns;      // count + 1 entries: the last is DOP_END
    int32_t count;
    int32_t* byPc;      // by word offset: the index of the instruction that starts there, or -1
    int32_t words;      // entries of byPc (size / 4 + 1)
    int32_t slotCount;  // locals numbered
    int32_t maxBytes;   // the most stack bytes the code holds
    uint8_t* heldData;  // the blocks `held` points into
    bool verified;      // false: the checking loop runs the code
    bool bound;         // handlers set
};

// The translation of a buffer, made on its first use and kept with the
// buffer until the buffer is written to or freed.
const VMDecoded* VM_MakeDecoded(const VMBuffer* code);
inline const VMDecoded* VM_DecodedOf(const VMBuffer* code) {
    const VMDecoded* decoded = code->Decoded();
    return __builtin_expect(decoded != nullptr, 1) ? decoded : VM_MakeDecoded(code);
}

// Frees the values a ret or exit leaves below its result (`held` of its
// decoded instruction), the topmost at `at`.
void VM_FreeHeld(uint8_t* at, const uint8_t* held, int32_t count);

// After a silenced error: frees the texts and values the run's frames hold
// on its stack (state->endSp up), innermost first, as far as the verifier
// can tell what they hold (code it refuses keeps its values).  The frames
// themselves stay for VM_AbandonFrames.
struct VMState;
void VM_FreeAbandonedValues(VMState* state);

// Frees a translation (null is fine).
void VM_FreeDecoded(VMDecoded* decoded);

// The instruction that starts at byte offset pc (the end for pc = size).
inline const VMInsn* VM_InsnAt(const VMDecoded* decoded, int32_t pc) {
    return &decoded->insns[decoded->byPc[pc >> 2]];
}
