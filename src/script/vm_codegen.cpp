/*
 * Walks a code tree and emits VM words into a code buffer, plus (code offset, source position)
 * pairs into a debug buffer. While it does so it mirrors the run-time stack in a compile-time type
 * stack, so every instruction names its operand types and Convert emits a conv only on a mismatch.
 * Statements enter through Statement and expressions through Expression. Jumps use Labels, whose
 * forward branches are patched when Place fixes the offset. A repeat's counter or a switch's value
 * stays on the stack during the body; it is recorded in m_held so that break, continue, return and
 * exit can pop it. The first error sets m_failed, which stops further emission; Finish must come
 * last.
 */
#include "script/vm_codegen.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "script/token.h"
#include "script/variables.h"
#include "script/vm_buffer.h"
#include "script/vm_opcodes.h"

// A jump target.  Branches emitted before it is placed wait in `pending`
// and are patched when it is.
struct VMCodeGen::Label {
    const char* name;  // for debugging: "End", "Else", "Repeat", ...
    // Stays -1 until Place sets it.
    int32_t offset = -1;
    bool placed = false;
    // Counts only break jumps; With reads it to decide whether it needs an unwinding popenv at its
    // end.
    int32_t uses = 0;
    int32_t heldCount = 0;  // held values a jump to it must leave on the stack
    // Offsets of branch words written before the label was placed; Place patches each of them and
    // then clears the list.
    std::vector<int32_t> pending;
    explicit Label(const char* labelName, int32_t held) : name(labelName), heldCount(held) {}
};

namespace {

// Instance ids that fit the 16-bit immediate with the +100000 bit.
constexpr int32_t kImmediateMin = -32768;
constexpr int32_t kImmediateMax = 32767;
// Targets from 100000 up are encoded as an offset from this base with the instance-base bit, e.g.
// 100010 becomes immediate 10.
constexpr int32_t kTargetInstanceBase = 100000;

// TOKEN_ASSIGN counts as a comparison, so "=" inside an expression compares and leaves a bool.
bool IsComparison(int32_t op) {
    return op == TOKEN_ASSIGN || op == TOKEN_EQUAL || op == TOKEN_LESS || op == TOKEN_LESS_EQUAL ||
           op == TOKEN_NOT_EQUAL || op == TOKEN_GREATER_EQUAL || op == TOKEN_GREATER;
}

bool IsLogical(int32_t op) { return op == TOKEN_AND || op == TOKEN_OR || op == TOKEN_XOR; }
// Relies on the arithmetic tokens being numbered contiguously from TOKEN_PLUS to TOKEN_MOD.
bool IsArithmetic(int32_t op) { return op >= TOKEN_PLUS && op <= TOKEN_MOD; }
bool IsBitwise(int32_t op) {
    return op == TOKEN_BIT_OR || op == TOKEN_BIT_AND || op == TOKEN_BIT_XOR || op == TOKEN_SHIFT_LEFT ||
           op == TOKEN_SHIFT_RIGHT;
}

// The instruction of a binary operator token (0 for none).
uint8_t OpcodeOf(int32_t op) {
    // Logical and bitwise tokens share the OP_AND, OP_OR and OP_XOR opcodes; the conversions in
    // Binary (to bool or to int) decide which meaning runs.
    switch (op) {
    case TOKEN_ASSIGN:
    case TOKEN_EQUAL: return OP_SEQ;
    case TOKEN_LESS: return OP_SLT;
    case TOKEN_LESS_EQUAL: return OP_SLE;
    case TOKEN_NOT_EQUAL: return OP_SNE;
    case TOKEN_GREATER_EQUAL: return OP_SGE;
    case TOKEN_GREATER: return OP_SGT;
    case TOKEN_AND:
    case TOKEN_BIT_AND: return OP_AND;
    case TOKEN_OR:
    case TOKEN_BIT_OR: return OP_OR;
    case TOKEN_XOR:
    case TOKEN_BIT_XOR: return OP_XOR;
    case TOKEN_PLUS: return OP_ADD;
    case TOKEN_MINUS: return OP_SUB;
    case TOKEN_TIMES: return OP_MUL;
    case TOKEN_DIVIDE: return OP_DIV;
    case TOKEN_DIV: return OP_REM;
    case TOKEN_MOD: return OP_MOD;
    case TOKEN_SHIFT_LEFT: return OP_SHL;
    case TOKEN_SHIFT_RIGHT: return OP_SHR;
    default: return 0;
    }
}

// The instruction of a compound assignment (0 for plain "=").
uint8_t CompoundOpcode(int32_t op) {
    // Any token that is not listed yields 0, so Assignment treats it as a plain store.
    switch (op) {
    case TOKEN_ASSIGN_PLUS: return OP_ADD;
    case TOKEN_ASSIGN_MINUS: return OP_SUB;
    case TOKEN_ASSIGN_TIMES: return OP_MUL;
    case TOKEN_ASSIGN_DIVIDE: return OP_DIV;
    case TOKEN_ASSIGN_OR: return OP_OR;
    case TOKEN_ASSIGN_AND: return OP_AND;
    case TOKEN_ASSIGN_XOR: return OP_XOR;
    default: return 0;
    }
}

// The type a binary instruction leaves: the operand with the larger 32-bit
// stack size, the left's on a tie.  A number times a text leaves the
// repeated text, whatever the sizes say, so that the code after it reads it
// as what it is.

}  // namespace

// The generator owns both buffers until Finish hands them over.
VMCodeGen::VMCodeGen(const CodeUnitText* unit)
    : m_unit(unit), m_code(new VMWriteBuffer()), m_debug(new VMWriteBuffer()) {}

// Deleting null after Finish is a no-op, so the buffers already handed over are not freed here.
VMCodeGen::~VMCodeGen() {
    delete m_code;
    delete m_debug;
}

// Emission stops at the first statement that fails; a root that is not a block returns true with
// no code.
bool VMCodeGen::EmitProgram(const CodeNode* root) {
    if (root->kind != NODE_BLOCK) return true;
    for (int32_t i = 0; i < root->child_count && !m_failed; ++i) Statement(&root->children[i]);
    return !m_failed;
}

// The pair written by MarkStatement lets a run-time error in the expression name its position;
// VT_VAR gives the caller a ScriptValue.
bool VMCodeGen::EmitExpression(const CodeNode* root) {
    MarkStatement(root);
    Expression(root);
    Convert(VT_VAR);
    return !m_failed;
}

void VMCodeGen::Finish(VMBuffer** code, VMBuffer** debug) {
    m_code->Finish();
    m_debug->Finish();
    *code = m_code;
    *debug = m_debug;
    // The members are nulled, so no emission may follow Finish.
    m_code = nullptr;
    m_debug = nullptr;
}

// ---- writing --------------------------------------------------------------------

int32_t VMCodeGen::Offset() const { return m_code->Written(); }

void VMCodeGen::Word(uint8_t op, uint8_t t1, uint8_t t2, int32_t immediate) {
    m_code->WriteWord(VM_Word(op, t1, t2, immediate));
}

void VMCodeGen::Branch(uint8_t op, Label* label) {
    if (label->placed) {
        // The label is already placed, so this is a backward branch measured in 4-byte words from
        // the branch itself: a label at 40 and a branch at 64 give -6.
        m_code->WriteWord(VM_BranchWord(op, (label->offset - Offset()) / 4));
        return;
    }
    // Forward branch: the offset is unknown yet, so the word is written with 0 and its offset is
    // queued for Place.
    label->pending.push_back(Offset());
    m_code->WriteWord(VM_BranchWord(op, 0));
}

void VMCodeGen::Place(Label* label) {
    label->offset = Offset();
    label->placed = true;
    // The distance is taken from each branch word itself: a branch at 12 and a label at 32 give 5.
    for (int32_t at : label->pending) m_code->PatchBranch(at, (label->offset - at) / 4);
    label->pending.clear();
}

// One pair per statement start; statements that emit nothing share the offset
// with the next one, which then names the line.
void VMCodeGen::MarkStatement(const CodeNode* node) {
    // If nothing was emitted since the last pair, that pair's position (the last 4 bytes of the
    // debug table) is overwritten, so each offset keeps one pair.
    int32_t offset = Offset();
    uint32_t position = static_cast<uint32_t>(node->position < 0 ? 0 : node->position);
    if (offset == m_lastPairOffset) {
        uint8_t* last = m_debug->Data() + m_debug->Written() - 4;
        memcpy(last, &position, 4);
        return;
    }
    m_debug->WriteWord(static_cast<uint32_t>(offset));
    m_debug->WriteWord(position);
    m_lastPairOffset = offset;
}

// ---- the type stack ---------------------------------------------------------------

void VMCodeGen::Fail(const CodeNode* at, const char* message) {
    // Only the first error is reported; a null node reports position 0.
    if (!m_failed) Code_Error(m_unit, at != nullptr ? at->position : 0, message);
    m_failed = true;
}

void VMCodeGen::PushType(uint8_t type, const CodeNode* at) {
    // At capacity it fails and drops the push, leaving the depth unchanged.
    if (m_depth == kTypeStackCapacity) {
        Fail(at, "Expression too complex.");
        return;
    }
    m_types[m_depth++] = type;
    // High-water mark, returned by Deepest.
    if (m_depth > m_deepest) m_deepest = m_depth;
}

// An empty type stack reads as 15 (no value).
uint8_t VMCodeGen::PopType() { return m_depth > 0 ? m_types[--m_depth] : uint8_t(VT_INLINE); }
uint8_t VMCodeGen::TopType() const { return m_depth > 0 ? m_types[m_depth - 1] : uint8_t(VT_INLINE); }

void VMCodeGen::Convert(uint8_t to) {
    uint8_t from = TopType();
    if (from == to) return;
    Word(OP_CONV, from, to, 0);
    // Rewrites the top slot in place; on an empty stack it writes slot 0 without raising the
    // depth.
    m_types[m_depth > 0 ? m_depth - 1 : 0] = to;
}

// ---- expressions ----------------------------------------------------------------------

void VMCodeGen::Expression(const CodeNode* node) {
    // After a failure nothing is emitted, and the type stack may no longer match the code.
    if (m_failed) return;
    switch (node->kind) {
    case NODE_CONSTANT: Constant(node); break;
    case NODE_CALL: Call(node); break;
    case NODE_SIMPLE_VARIABLE: SimpleVariable(node, OP_PUSH, VT_VAR); break;
    case NODE_VARIABLE: VariableRead(node); break;
    case NODE_UNARY: Unary(node); break;
    case NODE_BINARY: Binary(node); break;
    default:
        // Not an expression: the parser never puts one here; count a real 0
        // so that the types stay balanced.
        Word(OP_PUSH, VT_INLINE, 0, 0);
        PushType(VT_INT, node);
        break;
    }
}

// Integral values within int64 range get the smallest encoding. 3.0 becomes an inline immediate
// tracked as VT_INT, 40000 a following int32, 5e9 an int64, and 0.5 stays a double.
void VMCodeGen::Constant(const CodeNode* node) {
    const ScriptValue& value = node->value;
    if (value.kind == VALUE_STRING) {
        Word(OP_PUSH, VT_STRING, 0, 0);
        // A string is stored in the constant table, and the word after the push holds what
        // VM_StringConstant_Add returns.
        m_code->WriteWord(VM_StringConstant_Add(ScriptValue_Text(&value)));
        PushType(VT_STRING, node);
        return;
    }
    double real = value.real;
    // The range check keeps the int64 cast defined; NaN fails every comparison and so goes out as
    // a double.
    bool integral = real >= -9223372036854775808.0 && real < 9223372036854775808.0 &&
                    static_cast<double>(static_cast<int64_t>(real)) == real;
    if (!integral) {
        Word(OP_PUSH, VT_DOUBLE, 0, 0);
        m_code->WriteDouble(real);
        PushType(VT_DOUBLE, node);
        return;
    }
    int64_t whole = static_cast<int64_t>(real);
    if (whole >= kImmediateMin && whole <= kImmediateMax) {
        Word(OP_PUSH, VT_INLINE, 0, static_cast<int32_t>(whole));
        PushType(VT_INT, node);
    } else if (whole >= INT32_MIN && whole <= INT32_MAX) {
        Word(OP_PUSH, VT_INT, 0, 0);
        m_code->WriteInt32(static_cast<int32_t>(whole));
        PushType(VT_INT, node);
    } else {
        Word(OP_PUSH, VT_LONG, 0, 0);
        m_code->WriteInt64(whole);
        PushType(VT_LONG, node);
    }
}

// Arguments are evaluated last to first and each is made a VT_VAR, so the first argument ends on
// top. The call consumes child_count values and leaves one VT_VAR result.
void VMCodeGen::Call(const CodeNode* node) {
    for (int32_t i = node->child_count - 1; i >= 0 && !m_failed; --i) {
        Expression(&node->children[i]);
        Convert(VT_VAR);
    }
    // The types are dropped without being read, since every argument was converted to VT_VAR.
    for (int32_t i = 0; i < node->child_count; ++i) PopType();
    // The immediate carries the argument count, and the word after it the function id.
    Word(OP_CALL, VT_INT, 0, node->child_count);
    m_code->WriteInt32(node->id);
    PushType(VT_VAR, node);
}

// push.v or pop of a variable whose target is a constant.  A target that
// does not fit the 16-bit immediate (an object index above 32767, an
// instance id past 132767) goes through the stack instead.
void VMCodeGen::SimpleVariable(const CodeNode* node, uint8_t op, uint8_t valueType) {
    int32_t target = node->target;
    // A simple variable never has an index, so the no-index bit is always set.
    uint32_t reference = (static_cast<uint32_t>(node->id) & kVarRefIdMask) | kVarRefNoIndex;
    int32_t immediate = 0;
    if (target >= kImmediateMin && target <= kImmediateMax) {
        reference |= kVarRefImmediateTarget;
        immediate = target;
    } else if (target >= kTargetInstanceBase && target - kTargetInstanceBase <= kImmediateMax) {
        reference |= kVarRefImmediateTarget | kVarRefInstanceBase;
        immediate = target - kTargetInstanceBase;
    } else {
        // Out-of-range target: it is pushed as an int32 and consumed by the reference, which lacks
        // the immediate bit. The push and pop of its type still check capacity and update the
        // high-water mark.
        Word(OP_PUSH, VT_INT, 0, 0);
        m_code->WriteInt32(target);
        PushType(VT_INT, node);
        PopType();
    }
    if (op == OP_PUSH) {
        Word(OP_PUSH, VT_VAR, 0, immediate);
        m_code->WriteWord(reference);
        PushType(VT_VAR, node);
    } else {
        // The value of valueType on top is stored and its type is popped.
        Word(OP_POP, VT_VAR, valueType, immediate);
        m_code->WriteWord(reference);
        PopType();
    }
}

// The target and index expressions of a variable node, as int32 values.
void VMCodeGen::VariableReference(const CodeNode* node) {
    // Child 0 is the target, child 1 the index, and an optional child 2 a second index. They are
    // combined as index*32000+second, e.g. [2,5] gives 64005.
    Expression(&node->children[0]);
    Convert(VT_INT);
    if (node->child_count >= 2) {
        Expression(&node->children[1]);
        Convert(VT_INT);
    }
    if (node->child_count >= 3) {
        Word(OP_PUSH, VT_INT, 0, 0);
        m_code->WriteInt32(32000);
        PushType(VT_INT, node);
        Word(OP_MUL, VT_INT, VT_INT, 0);
        PopType();
        Expression(&node->children[2]);
        Convert(VT_INT);
        Word(OP_ADD, VT_INT, VT_INT, 0);
        PopType();
    }
    // The reference takes them: the index (when written) and the target.
    PopType();
    if (node->child_count >= 2) PopType();
}

static uint32_t VariableWord(const CodeNode* node) {
    uint32_t reference = static_cast<uint32_t>(node->id) & kVarRefIdMask;
    if (node->child_count < 2) reference |= kVarRefNoIndex;
    return reference;
}

void VMCodeGen::VariableRead(const CodeNode* node) {
    VariableReference(node);
    Word(OP_PUSH, VT_VAR, 0, 0);
    m_code->WriteWord(VariableWord(node));
    PushType(VT_VAR, node);
}

// Minus keeps the operand's type. Bit-not first turns reals and variants into int. Not turns
// variants and any type numbered at or below VT_LONG into bool. Unary plus emits nothing.
void VMCodeGen::Unary(const CodeNode* node) {
    Expression(&node->children[0]);
    uint8_t type = TopType();
    switch (node->id) {
    case TOKEN_MINUS: Word(OP_NEG, type, 0, 0); break;
    case TOKEN_BIT_NOT:
        if (type == VT_DOUBLE || type == VT_FLOAT || type == VT_VAR) Convert(VT_INT);
        Word(OP_NOT, TopType(), 0, 0);
        break;
    case TOKEN_NOT:
        if (type <= VT_LONG || type == VT_VAR) Convert(VT_BOOL);
        Word(OP_NOT, TopType(), 0, 0);
        break;
    default: break;  // unary plus
    }
}

// Each side is converted right after it is evaluated, while it is still on top. Logical operators
// need bools, arithmetic turns a bool into an int, and bitwise operators need int, so a long also
// becomes int.
void VMCodeGen::Binary(const CodeNode* node) {
    int32_t op = node->id;
    for (int32_t side = 0; side < 2 && !m_failed; ++side) {
        Expression(&node->children[side]);
        uint8_t type = TopType();
        if (IsLogical(op) && type != VT_BOOL) Convert(VT_BOOL);
        if (IsArithmetic(op) && type == VT_BOOL) Convert(VT_INT);
        if (IsBitwise(op) && type != VT_INT) Convert(VT_INT);
    }
    BinaryInstruction(op, node);
}

void VMCodeGen::BinaryInstruction(int32_t op, const CodeNode* at) {
    uint8_t opcode = OpcodeOf(op);
    // The right operand is on top, so it pops first; the instruction word lists the right type
    // before the left.
    uint8_t right = PopType();
    uint8_t left = PopType();
    if (opcode == 0) {
        Fail(at, "<invalid expression op>");
        return;
    }
    Word(opcode, right, left, 0);
    // Comparisons always leave a bool; other operators leave the type VM_BinaryResultType gives
    // for the pair.
    PushType(IsComparison(op) ? uint8_t(VT_BOOL) : VM_BinaryResultType(opcode, left, right), at);
}

// ---- statements ------------------------------------------------------------------------

void VMCodeGen::Statement(const CodeNode* node) {
    if (m_failed) return;
    // Nested blocks and their children each get a pair too, so the pair for the innermost
    // statement at an offset wins.
    MarkStatement(node);
    switch (node->kind) {
    case NODE_CALL:
        Call(node);
        // A call used as a statement discards its result.
        Word(OP_POPZ, VT_VAR, 0, 0);
        PopType();
        break;
    case NODE_ASSIGN: Assignment(node); break;
    case NODE_BLOCK:
        for (int32_t i = 0; i < node->child_count && !m_failed; ++i) Statement(&node->children[i]);
        break;
    case NODE_IF: If(node); break;
    case NODE_WHILE: While(node); break;
    case NODE_DO: Do(node); break;
    case NODE_FOR: For(node); break;
    case NODE_REPEAT: Repeat(node); break;
    case NODE_EXIT:
        DropHeldForLeaving();
        Word(OP_EXIT, VT_INT, 0, 0);
        break;
    // Only break counts a use (see With); continue leaves the count unchanged.
    case NODE_BREAK: Jump(m_break, true); break;
    case NODE_CONTINUE: Jump(m_continue, false); break;
    case NODE_WITH: With(node); break;
    case NODE_RETURN: Return(node); break;
    case NODE_SWITCH: Switch(node); break;
    case NODE_GLOBALVAR:
        // Globals are declared at compile time and emit no code.
        for (int32_t i = 0; i < node->child_count; ++i) Variable_DeclareGlobal(node->children[i].id);
        break;
    default: break;  // var, empty statements: no code
    }
}

// Stores the value on top (of valueType) into the variable node.
void VMCodeGen::Store(const CodeNode* variable, uint8_t valueType) {
    if (variable->kind == NODE_SIMPLE_VARIABLE) {
        SimpleVariable(variable, OP_POP, valueType);
        return;
    }
    // The value must already be on the stack, because the target and index expressions are pushed
    // above it here.
    VariableReference(variable);
    Word(OP_POP, VT_VAR, valueType, 0);
    m_code->WriteWord(VariableWord(variable));
    PopType();
}

void VMCodeGen::Assignment(const CodeNode* node) {
    const CodeNode* variable = &node->children[0];
    const CodeNode* value = &node->children[1];
    uint8_t opcode = CompoundOpcode(node->id);
    if (opcode == 0) {
        Expression(value);
        Store(variable, TopType());
        return;
    }
    // Compound form: the variable's current value is read first, and the operator's result is then
    // stored back as a VT_VAR.
    Expression(variable);
    Expression(value);
    uint8_t type = TopType();
    bool bitwise = opcode == OP_OR || opcode == OP_AND || opcode == OP_XOR;
    // Bitwise compounds turn anything but int or long into int; the others only turn a bool into
    // an int.
    if (bitwise && type != VT_INT && type != VT_LONG) Convert(VT_INT);
    if (!bitwise && type == VT_BOOL) Convert(VT_INT);
    uint8_t right = PopType();
    PopType();
    // The left operand is typed VT_VAR because a variable read always leaves a variant.
    Word(opcode, right, VT_VAR, 0);
    PushType(VT_VAR, node);
    Store(variable, VT_VAR);
}

void VMCodeGen::Condition(const CodeNode* node) {
    Expression(node);
    Convert(VT_BOOL);
}

// Consumes the boolean a bt or bf tests.
void VMCodeGen::If(const CodeNode* node) {
    Label elseLabel("Else", m_heldCount), end("End", m_heldCount);
    Condition(&node->children[0]);
    // bf consumes the bool, which the PopType after it mirrors. Without an else, both labels end
    // at the same offset.
    Branch(OP_BF, &elseLabel);
    PopType();
    Statement(&node->children[1]);
    if (node->child_count > 2) {
        Branch(OP_B, &end);
        Place(&elseLabel);
        Statement(&node->children[2]);
        Place(&end);
    } else {
        Place(&elseLabel);
        Place(&end);
    }
}

// Saves and restores the outer targets, so a nested loop does not leak its labels to the code
// after it.
void VMCodeGen::Body(const CodeNode* body, Label* breakLabel, Label* continueLabel) {
    Label* outerBreak = m_break;
    Label* outerContinue = m_continue;
    m_break = breakLabel;
    m_continue = continueLabel;
    Statement(body);
    m_break = outerBreak;
    m_continue = outerContinue;
}

void VMCodeGen::While(const CodeNode* node) {
    Label repeat("Repeat", m_heldCount), end("End", m_heldCount);
    Place(&repeat);
    Condition(&node->children[0]);
    Branch(OP_BF, &end);
    PopType();
    // Continue jumps back to the condition test.
    Body(&node->children[1], &end, &repeat);
    Branch(OP_B, &repeat);
    Place(&end);
}

void VMCodeGen::Do(const CodeNode* node) {
    Label top("Start", m_heldCount), repeat("Repeat", m_heldCount), end("End", m_heldCount);
    Place(&top);
    Body(&node->children[0], &end, &repeat);
    Place(&repeat);
    Condition(&node->children[1]);
    // The body repeats while the condition is false, and the loop ends once it holds; continue
    // goes to the test.
    Branch(OP_BF, &top);
    PopType();
    Place(&end);
}

void VMCodeGen::For(const CodeNode* node) {
    Label start("Start", m_heldCount), repeat("Repeat", m_heldCount), end("End", m_heldCount);
    // Children are init, condition, step and body; continue goes to the step.
    Statement(&node->children[0]);
    Place(&start);
    Condition(&node->children[1]);
    Branch(OP_BF, &end);
    PopType();
    Body(&node->children[3], &end, &repeat);
    Place(&repeat);
    Statement(&node->children[2]);
    Branch(OP_B, &start);
    Place(&end);
}

// The counter stays on the stack while the loop runs.
void VMCodeGen::Repeat(const CodeNode* node) {
    Expression(&node->children[0]);
    Convert(VT_INT);
    // The counter is held before the labels are made, so they record it. A break out of the body
    // leaves the counter in place for the popz at end to drop.
    m_held[m_heldCount++] = VT_INT;
    Label top("Start", m_heldCount), repeat("Repeat", m_heldCount), end("End", m_heldCount);
    Word(OP_DUP, VT_INT, 0, 0);
    PushType(VT_INT, node);
    Word(OP_PUSH, VT_INT, 0, 0);
    m_code->WriteInt32(0);
    PushType(VT_INT, node);
    BinaryInstruction(TOKEN_LESS_EQUAL, node);
    // A count at or below 0 skips the body. bt consumes only the comparison, and the counter
    // stays.
    Branch(OP_BT, &end);
    PopType();
    Place(&top);
    Body(&node->children[1], &end, &repeat);
    Place(&repeat);
    Word(OP_PUSH, VT_INT, 0, 0);
    m_code->WriteInt32(1);
    PushType(VT_INT, node);
    // Decrements, then tests a copy: repeat 3 runs the body at 3, 2 and 1, and falls out when the
    // count reaches 0.
    BinaryInstruction(TOKEN_MINUS, node);
    Word(OP_DUP, VT_INT, 0, 0);
    PushType(VT_INT, node);
    Convert(VT_BOOL);
    Branch(OP_BT, &top);
    PopType();
    Place(&end);
    Word(OP_POPZ, VT_INT, 0, 0);
    PopType();
    --m_heldCount;
}

// A jump to an outer target first drops the values held since it.
void VMCodeGen::Jump(Label* label, bool isBreak) {
    if (label == nullptr) return;  // break or continue outside any loop: nothing
    // Drops the held values from the innermost one down to the target's count. A break from a
    // switch nested in a loop pops the switch's value before it jumps.
    for (int32_t k = m_heldCount - 1; k >= label->heldCount; --k) Word(OP_POPZ, m_held[k], 0, 0);
    if (isBreak) ++label->uses;
    Branch(OP_B, label);
}

void VMCodeGen::With(const CodeNode* node) {
    // pushenv consumes the int target, so its type is popped before the branch.
    Expression(&node->children[0]);
    Convert(VT_INT);
    PopType();
    Label start("Start", m_heldCount), popEnv("PopEnv", m_heldCount), end("End", m_heldCount),
        cleanUp("CleanUpEnd", m_heldCount);
    // pushenv branches to popEnv when the body must be skipped; popenv branches back to start for
    // each further run. Continue goes to popEnv, which moves to the next instance.
    Branch(OP_PUSHENV, &popEnv);
    Place(&start);
    int32_t outerFloor = m_heldFloor;
    // Return and exit in the body then drop only the values held inside this with.
    m_heldFloor = m_heldCount;
    Body(&node->children[1], &end, &popEnv);
    m_heldFloor = outerFloor;
    Place(&popEnv);
    Branch(OP_POPENV, &start);
    if (end.uses > 0) {
        Branch(OP_B, &cleanUp);
        Place(&end);
        // A break lands on a popenv carrying the unwind flag above bit 16; normal completion jumps
        // over it to cleanUp.
        m_code->WriteWord(VM_BranchWord(OP_POPENV, 0) | (uint32_t(kPopEnvUnwind) << 16));
        Place(&cleanUp);
    } else {
        Place(&end);
    }
}

// Leaving the code drops the values held since the innermost with (a
// switch's value would otherwise be a text nobody frees).  The type stack
// keeps them: control does not go on from here.
void VMCodeGen::DropHeldForLeaving() {
    for (int32_t k = m_heldCount - 1; k >= m_heldFloor; --k) Word(OP_POPZ, m_held[k], 0, 0);
}

void VMCodeGen::Return(const CodeNode* node) {
    DropHeldForLeaving();
    Expression(&node->children[0]);
    Convert(VT_VAR);
    Word(OP_RET, VT_VAR, 0, 0);
    PopType();
}

// The switched value stays on the stack; every case compares a copy of it.
void VMCodeGen::Switch(const CodeNode* node) {
    // The switched value is held, so that breaks leave it for the popz at the end.
    Expression(&node->children[0]);
    uint8_t type = TopType();
    m_held[m_heldCount++] = type;
    Label end("End", m_heldCount);
    // Indexed like the children; slot 0, the switched value, stays null.
    std::vector<Label*> clauses(node->child_count, nullptr);
    for (int32_t i = 1; i < node->child_count && !m_failed; ++i) {
        const CodeNode* child = &node->children[i];
        if (child->kind == NODE_CASE || child->kind == NODE_CONSTANT_CASE) {
            Word(OP_DUP, type, 0, 0);
            PushType(type, child);
            Expression(&child->children[0]);
            BinaryInstruction(TOKEN_EQUAL, child);
            clauses[i] = new Label("Switch Clause", m_heldCount);
            Branch(OP_BT, clauses[i]);
            PopType();
        } else if (child->kind == NODE_DEFAULT) {
            clauses[i] = new Label("Switch Default", m_heldCount);
            // Default is an unconditional branch at its place in the dispatch.
            Branch(OP_B, clauses[i]);
        }
    }
    Branch(OP_B, &end);
    Label* outerBreak = m_break;
    m_break = &end;
    int32_t unplaced = 1;  // clause labels from here on wait for the next statement
    // Clause labels are placed right before the next plain statement. For children [v, case, case,
    // s1, default, s2] both cases land at s1 and default at s2, and control falls through the
    // statements that follow.
    for (int32_t i = 1; i < node->child_count && !m_failed; ++i) {
        if (clauses[i] != nullptr) continue;
        for (; unplaced < i; ++unplaced)
            if (clauses[unplaced] != nullptr) Place(clauses[unplaced]);
        unplaced = i + 1;
        Statement(&node->children[i]);
    }
    m_break = outerBreak;
    Place(&end);
    // Clauses with no statement after them are placed after end, so they run nothing.
    for (; unplaced < node->child_count; ++unplaced)
        if (clauses[unplaced] != nullptr) Place(clauses[unplaced]);
    for (Label* label : clauses) delete label;
    Word(OP_POPZ, type, 0, 0);
    PopType();
    --m_heldCount;
}
