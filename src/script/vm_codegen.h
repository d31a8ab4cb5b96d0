#pragma once
// The VM code generator: the last phase of the compiler.  It walks a folded
// code tree and emits VM code, tracking at compile time the type of every
// value it leaves on the stack, so that each instruction carries exact
// operand types and conversions appear only where needed.
//
// It also writes a debug table, pairs (code offset, source position) at the
// start of every statement, so that run-time errors in compiled code name
// their source line.
#include <cstdint>

#include "script/code_error.h"
#include "script/code_node.h"

class VMBuffer;
class VMWriteBuffer;

// Values the generator can track on the stack at one point of the code.
// A deeper expression is a compile error ("Expression too complex.").
constexpr int32_t kTypeStackCapacity = 1024;

// Generates code for one unit: create, emit one root, Finish.
class VMCodeGen {
public:
    explicit VMCodeGen(const CodeUnitText* unit);
    ~VMCodeGen();
    VMCodeGen(const VMCodeGen&) = delete;
    VMCodeGen& operator=(const VMCodeGen&) = delete;

    // A block root: every child as a statement; any other root emits nothing.
    bool EmitProgram(const CodeNode* root);
    // The expression, converted to a ScriptValue.
    bool EmitExpression(const CodeNode* root);
    // Hands over the code and the debug table, each sized to what was
    // written; the generator keeps neither.
    void Finish(VMBuffer** code, VMBuffer** debug);

    int32_t Deepest() const { return m_deepest; }

private:
    struct Label;
    struct Held;

    // ---- writing --------------------------------------------------------------
    int32_t Offset() const;
    void Word(uint8_t op, uint8_t t1, uint8_t t2, int32_t immediate);
    void Branch(uint8_t op, Label* label);
    void Place(Label* label);
    void MarkStatement(const CodeNode* node);

    // ---- the type stack -------------------------------------------------------
    void PushType(uint8_t type, const CodeNode* at);
    uint8_t PopType();
    uint8_t TopType() const;
    // Emits conv from the top type to `to` unless it is already `to`.
    void Convert(uint8_t to);
    void Fail(const CodeNode* at, const char* message);

    // ---- expressions ----------------------------------------------------------
    void Expression(const CodeNode* node);
    void Constant(const CodeNode* node);
    void Call(const CodeNode* node);
    void SimpleVariable(const CodeNode* node, uint8_t op, uint8_t valueType);
    void VariableReference(const CodeNode* node);
    void VariableRead(const CodeNode* node);
    void Unary(const CodeNode* node);
    void Binary(const CodeNode* node);
    void BinaryInstruction(int32_t op, const CodeNode* at);

    // ---- statements -----------------------------------------------------------
    void Statement(const CodeNode* node);
    void Store(const CodeNode* variable, uint8_t valueType);
    void Assignment(const CodeNode* node);
    void If(const CodeNode* node);
    void While(const CodeNode* node);
    void Do(const CodeNode* node);
    void For(const CodeNode* node);
    void Repeat(const CodeNode* node);
    void With(const CodeNode* node);
    void Switch(const CodeNode* node);
    void Return(const CodeNode* node);
    void DropHeldForLeaving();
    void Jump(Label* label, bool isBreak);
    void Condition(const CodeNode* node);
    // Compiles a loop body with its break and continue targets.
    void Body(const CodeNode* body, Label* breakLabel, Label* continueLabel);

    const CodeUnitText* m_unit;
    VMWriteBuffer* m_code;
    VMWriteBuffer* m_debug;
    uint8_t m_types[kTypeStackCapacity];
    int32_t m_depth = 0;
    int32_t m_deepest = 0;
    bool m_failed = false;
    Label* m_continue = nullptr;
    Label* m_break = nullptr;
    // Values a construct keeps on the stack while its body runs (a switch's
    // value, a repeat's counter): a jump out of the body to an outer target
    // drops the ones it leaves behind.
    uint8_t m_held[kTypeStackCapacity];
    int32_t m_heldCount = 0;
    // Held values from here up lie above the innermost with-environment:
    // return and exit drop those before they leave.
    int32_t m_heldFloor = 0;
    int32_t m_lastPairOffset = -1;
};
