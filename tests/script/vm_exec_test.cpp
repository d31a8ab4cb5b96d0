// The VM on hand-assembled code words: the instruction format, the operators
// and conversions, and the run-time errors (death tests: every VM error is
// fatal and ends the process with exit code -1).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/memory_manager.h"
#include "script/builtin_vars.h"
#include "script/code.h"
#include "script/function_table.h"
#include "script/instance_lookup.h"
#include "script/variables.h"
#include "script/vm_buffer.h"
#include "script/vm_debug.h"
#include "script/vm_decode.h"
#include "script/vm_error.h"
#include "script/vm_exec.h"
#include "script/vm_opcodes.h"
#include "script/vm_ops.h"
#include "script/vm_state.h"
#include "support/test_world.h"
#include "vm_support_test.h"

namespace {

// What the runtime does once the run that reported a fatal VM error has
// ended and the game shut down: the process ends with the VM's exit code.
void EndLikeTheRuntime() {
    if (!VM_FatalErrorOccurred()) return;
    vmtest::ClearScripts();  // the shutdown frees what the game held
    exit(kVMExitCode);
}

// Assembles words and runs them.
struct Asm {
    VMWriteBuffer buffer;
    Asm& W(uint8_t op, uint8_t t1 = 0, uint8_t t2 = 0, int32_t imm = 0) {
        buffer.WriteWord(VM_Word(op, t1, t2, imm));
        return *this;
    }
    Asm& I(int32_t v) { buffer.WriteInt32(v); return *this; }
    Asm& D(double v) { buffer.WriteDouble(v); return *this; }
    Asm& S(const char* text) { buffer.WriteWord(VM_StringConstant_Add(text)); return *this; }
    Asm& B(uint8_t op, int32_t words) { buffer.WriteWord(VM_BranchWord(op, words)); return *this; }
    ScriptValue Run() {
        buffer.Finish();
        ScriptValue result{VALUE_REAL, nullptr, -999};
        VM_Execute("asm", nullptr, nullptr, &buffer, &result, nullptr, nullptr);
        EndLikeTheRuntime();
        return result;
    }
    double Real() {
        ScriptValue v = Run();
        EXPECT_EQ(v.kind, VALUE_REAL);
        return v.real;
    }
    std::string Text() {
        ScriptValue v = Run();
        EXPECT_EQ(v.kind, VALUE_STRING);
        std::string text = ScriptValue_Text(&v);
        ScriptValue_Free(&v);
        return text;
    }
};

TEST(VMFormat, WordLayoutAndOperandSizes) {
    EXPECT_EQ(VM_Word(OP_PUSH, VT_INLINE, 0, -1), 0xC00FFFFFu);
    EXPECT_EQ(VM_Immediate(0xC00FFFFFu), -1);
    EXPECT_EQ(VM_BranchOffset(VM_BranchWord(OP_B, -1)), -1);
    EXPECT_EQ(VM_TypeSize(VT_DOUBLE), 8);
    EXPECT_EQ(VM_TypeSize(VT_VAR), 4);
    EXPECT_EQ(VM_TypeSize(VT_INLINE), 0);
    EXPECT_STREQ(VM_OpcodeName(OP_PUSHENV), "pushenv");
    EXPECT_STREQ(VM_OpcodeName(0x77), "unknown");
    EXPECT_STREQ(VM_TypeSuffix(VT_INLINE), ".e");
    // A word without bit 6 has no operand whatever its types.
    uint8_t code[8];
    uint32_t words[2] = {VM_Word(OP_POPZ, VT_DOUBLE, 0, 0), VM_Word(OP_PUSH, VT_DOUBLE, 0, 0)};
    memcpy(code, words, 8);
    EXPECT_EQ(VM_NextInstruction(code, 0), 4);
    EXPECT_EQ(VM_NextInstruction(code, 4), 16);
}

TEST(VMExec, PushesAndBranches) {
    EXPECT_EQ(Asm().W(OP_PUSH, VT_INLINE, 0, 0xFFFF).W(OP_CONV, VT_INT, VT_VAR).Real(), -1);
    EXPECT_EQ(Asm().W(OP_PUSH, VT_DOUBLE).D(2.25).W(OP_CONV, VT_DOUBLE, VT_VAR).Real(), 2.25);
    EXPECT_EQ(Asm().W(OP_PUSH, VT_STRING).S("hi").W(OP_CONV, VT_STRING, VT_VAR).Text(), "hi");
    // b with offset 0xFFFFFF jumps to the word before it.
    Asm back;
    back.B(OP_B, 2).B(OP_B, 2).B(OP_B, -1).W(OP_PUSH, VT_INLINE, 0, 9).W(OP_CONV, VT_INT, VT_VAR);
    EXPECT_EQ(back.Real(), 9);
    // Unknown opcodes are skipped, with their operand when bit 6 is set.
    Asm unknown;
    unknown.W(0x01).W(0x42, VT_DOUBLE).D(1e300).W(OP_BREAK, VT_INLINE).W(OP_PUSH, VT_INLINE, 0, 4).W(OP_CONV, VT_INT, VT_VAR);
    EXPECT_EQ(unknown.Real(), 4);
    uint32_t before = VM_BranchCount();
    Asm().B(OP_B, 1).B(OP_B, 1).W(OP_PUSH, VT_INLINE, 0, 0).W(OP_CONV, VT_INT, VT_BOOL).B(OP_BF, 1).Run();
    EXPECT_EQ(VM_BranchCount() - before, 3u);
}

// Every branch is counted, across the message pumps a long loop runs.
TEST(VMExec, BranchesAreCountedAcrossPumps) {
    Variable_Init();
    for (int round = 0; round < 2; ++round) {
        uint32_t before = VM_BranchCount();
        EXPECT_EQ(vmtest::RunReal("var i; for (i = 0; i < 10000; i += 1) {} return i;"), 10000);
        // bf and b per pass, and the bf that leaves.
        EXPECT_EQ(VM_BranchCount() - before, 20001u);
    }
}

// x86 results for the integer corner cases, never a trap.
TEST(VMExec, IntegerCornerCases) {
    auto intOp = [](uint8_t op, int32_t a, int32_t b) {
        return Asm().W(OP_PUSH, VT_INT).I(a).W(OP_PUSH, VT_INT).I(b).W(op, VT_INT, VT_INT).W(OP_CONV, VT_INT, VT_VAR)
            .Real();
    };
    EXPECT_EQ(intOp(OP_DIV, 7, 2), 3);
    EXPECT_EQ(intOp(OP_DIV, INT_MIN, -1), INT_MIN);
    EXPECT_EQ(intOp(OP_REM, INT_MIN, -1), INT_MIN);
    EXPECT_EQ(intOp(OP_MOD, INT_MIN, -1), 0);
    EXPECT_EQ(intOp(OP_ADD, INT_MAX, 1), INT_MIN);
    EXPECT_EQ(intOp(OP_MUL, 65536, 65536), 0);
    EXPECT_EQ(intOp(OP_SHL, 1, 40), 256);
    EXPECT_EQ(intOp(OP_SHL, 1, 33), 2);
    EXPECT_EQ(intOp(OP_SHR, -8, 33), -4);
    EXPECT_EQ(intOp(OP_SHR, INT_MIN, -1), -1);
    EXPECT_EQ(intOp(OP_SUB, INT_MIN, 1), INT_MAX);
    // Comparisons of extreme int32 values keep their order.
    EXPECT_EQ(Asm().W(OP_PUSH, VT_INT).I(INT_MIN).W(OP_PUSH, VT_INT).I(1).W(OP_SLT, VT_INT, VT_INT)
                  .W(OP_CONV, VT_BOOL, VT_VAR).Real(), 1);
    auto realShift = [](uint8_t op, double a, int32_t count) {
        return Asm().W(OP_PUSH, VT_DOUBLE).D(a).W(OP_PUSH, VT_INT).I(count).W(op, VT_INT, VT_DOUBLE)
            .W(OP_CONV, VT_DOUBLE, VT_VAR).Real();
    };
    EXPECT_EQ(realShift(OP_SHL, 1, 40), 1099511627776.0);
    EXPECT_EQ(realShift(OP_SHL, 1, 64), 0);
    EXPECT_EQ(realShift(OP_SHR, -5, 70), -1);
    EXPECT_EQ(realShift(OP_SHL, 1, -1), 0);
}

TEST(VMExec, RealOperatorsAndComparisons) {
    auto real = [](uint8_t op, double a, double b) {
        return Asm().W(OP_PUSH, VT_DOUBLE).D(a).W(OP_PUSH, VT_DOUBLE).D(b).W(op, VT_DOUBLE, VT_DOUBLE)
            .W(OP_CONV, VT_DOUBLE, VT_VAR).Real();
    };
    auto test = [](uint8_t op, double a, double b) {
        return Asm().W(OP_PUSH, VT_DOUBLE).D(a).W(OP_PUSH, VT_DOUBLE).D(b).W(op, VT_DOUBLE, VT_DOUBLE)
            .W(OP_CONV, VT_BOOL, VT_VAR).Real();
    };
    EXPECT_EQ(real(OP_DIV, 7, 2), 3.5);
    EXPECT_EQ(real(OP_REM, -7, 2), -3);
    EXPECT_EQ(real(OP_MOD, -7, 2), -1);
    EXPECT_EQ(real(OP_AND, 12.7, 10.2), 8);
    EXPECT_EQ(real(OP_OR, -1.5, 4), -1);
    EXPECT_EQ(test(OP_SEQ, 0.1 + 0.2, 0.3), 1);
    EXPECT_EQ(test(OP_SEQ, 1, 1.0001), 0);
    EXPECT_EQ(test(OP_SLE, 1.000001, 1), 1);
    EXPECT_EQ(test(OP_SGT, 1.000001, 1), 0);
    EXPECT_EQ(test(OP_SNE, 2, 1), 1);
    EXPECT_EQ(test(OP_SGE, 1, 2), 0);
}

TEST(VMExec, Conversions) {
    auto toBool = [](const char* text) {
        return Asm().W(OP_PUSH, VT_STRING).S(text).W(OP_CONV, VT_STRING, VT_BOOL).W(OP_CONV, VT_BOOL, VT_VAR).Real();
    };
    EXPECT_EQ(toBool("true"), 1);
    EXPECT_EQ(toBool("True"), 0);
    // A real variable holding -1 is true (absolute value); the double -1 is false.
    EXPECT_EQ(Asm().W(OP_PUSH, VT_INLINE, 0, -1).W(OP_CONV, VT_INT, VT_VAR).W(OP_CONV, VT_VAR, VT_BOOL)
                  .W(OP_CONV, VT_BOOL, VT_VAR).Real(), 1);
    EXPECT_EQ(Asm().W(OP_PUSH, VT_DOUBLE).D(-1).W(OP_CONV, VT_DOUBLE, VT_BOOL).W(OP_CONV, VT_BOOL, VT_VAR).Real(), 0);
    EXPECT_EQ(Asm().W(OP_PUSH, VT_DOUBLE).D(2.5).W(OP_CONV, VT_DOUBLE, VT_STRING).W(OP_CONV, VT_STRING, VT_VAR)
                  .Text(), "2.5");
    EXPECT_EQ(Asm().W(OP_PUSH, VT_STRING).S("42").W(OP_CONV, VT_STRING, VT_INT).W(OP_CONV, VT_INT, VT_VAR).Real(),
              42);
    EXPECT_EQ(Asm().W(OP_PUSH, VT_DOUBLE).D(1e20).W(OP_CONV, VT_DOUBLE, VT_INT).W(OP_CONV, VT_INT, VT_VAR).Real(),
              INT_MIN);  // out of range: the x86 "integer indefinite"
    EXPECT_EQ(Asm().W(OP_PUSH, VT_INLINE, 0, 0).W(OP_CONV, VT_INT, VT_BOOL).W(OP_CONV, VT_BOOL, VT_STRING)
                  .W(OP_CONV, VT_STRING, VT_VAR).Text(), "false");
    // A number times a text repeats it; n <= 0 gives the empty text.
    EXPECT_EQ(Asm().W(OP_PUSH, VT_INLINE, 0, 3).W(OP_PUSH, VT_STRING).S("ab").W(OP_MUL, VT_STRING, VT_INT)
                  .W(OP_CONV, VT_STRING, VT_VAR).Text(), "ababab");
}

TEST(VMExec, StackValuesOfDupAndPopz) {
    // dup of two ScriptValues keeps their order and copies strings afresh.
    Asm a;
    a.W(OP_PUSH, VT_STRING).S("x").W(OP_CONV, VT_STRING, VT_VAR)
        .W(OP_PUSH, VT_STRING).S("y").W(OP_CONV, VT_STRING, VT_VAR)
        .W(OP_DUP, VT_VAR, 0, 1)
        .W(OP_ADD, VT_VAR, VT_VAR)   // x + y (the copies)
        .W(OP_POPZ, VT_VAR)
        .W(OP_ADD, VT_VAR, VT_VAR);  // x + y (the originals)
    EXPECT_EQ(a.Text(), "xy");
}

// The pop form with T1 = 2: the value is popped first, then the index and
// the target.
TEST(VMExec, PopFormWithValueOnTop) {
    Variable_Init();
    uint32_t reference = 100000u | kVarRefNoIndex;  // the target comes from the stack
    Asm a;
    a.W(OP_PUSH, VT_INLINE, 0, -5).W(OP_PUSH, VT_INLINE, 0, 7).W(OP_POP, VT_INT, VT_INT).I(int32_t(reference));
    a.Run();
    ScriptValue out = ScriptValue_Zero();
    EXPECT_TRUE(Variable_Global_GetValue(100000, 0, &out));
    EXPECT_EQ(out.real, 7);
}

TEST(VMExec, ExitAndRetAtDepthZero) {
    EXPECT_EQ(Asm().W(OP_PUSH, VT_INLINE, 0, 5).W(OP_CONV, VT_INT, VT_VAR).W(OP_EXIT, VT_INT).Real(), -999);
    EXPECT_EQ(Asm().W(OP_PUSH, VT_INLINE, 0, 5).W(OP_RET, VT_INT).W(OP_PUSH, VT_INLINE, 0, 6).Real(), 5);
    EXPECT_EQ(Asm().Real(), -999);
}

// ---- fatal errors -------------------------------------------------------------

using VMDeathTest = ::testing::Test;

void RunQSL(const char* source) {
    CInstance* self = qmtest::AddTestInstance(100001, 1);
    ScriptValue result = vmtest::RunProgram(source, self, self);
    ScriptValue_Free(&result);
    EndLikeTheRuntime();
}

TEST(VMDeathTest, OperatorErrorsAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunQSL("a = \"ab\"; return a * 3;"), ::testing::ExitedWithCode(255), "DoMul :: Execution Error");
    EXPECT_EXIT(RunQSL("a = \"ab\"; return a + 1;"), ::testing::ExitedWithCode(255), "DoAdd :: Execution Error");
    EXPECT_EXIT(RunQSL("a = 0; return 1 / a;"), ::testing::ExitedWithCode(255), "DoDiv :: Divide by zero");
    EXPECT_EXIT(RunQSL("a = 0; return 5 mod a;"), ::testing::ExitedWithCode(255), "DoMod :: Divide by zero");
    EXPECT_EXIT(RunQSL("a = \"s\"; return -a;"), ::testing::ExitedWithCode(255),
                "DoNeg :: Execution Engine - Cannot operate on string type");
    EXPECT_EXIT(RunQSL("a = \"s\"; return a < 1;"), ::testing::ExitedWithCode(255), "DoSet :: Invalid comparison type");
}

TEST(VMDeathTest, VariableErrorsNameTheVariableAndLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunQSL("a[2] = 1;\nb = a[1, 4];"), ::testing::ExitedWithCode(255),
                "Variable Index \\[1,4\\] out of range \\[1,-1\\].*\r?\n at test \\(line 2\\) - b = a\\[1, 4\\];");
    EXPECT_EXIT(RunQSL("b = noone.x + (55).y;"), ::testing::ExitedWithCode(255), "Variable Get 55.y");
    EXPECT_EXIT(RunQSL("a[-1] = 1;"), ::testing::ExitedWithCode(255), "Variable index out of range a");
    EXPECT_EXIT(RunQSL("var v; v[3] = 1; v[-1] = 1;"), ::testing::ExitedWithCode(255), "Variable index out of range v");
    EXPECT_EXIT(RunQSL("global.g[-5] = 1;"), ::testing::ExitedWithCode(255), "Variable index out of range g");
}

TEST(VMDeathTest, RunawayRecursionIsAStackOverflowReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            vmtest::AddScript("deep", "return deep(argument0 + 1) + 1;");
            RunQSL("return deep(0);");
        },
        ::testing::ExitedWithCode(255), "Stack overflow\\.\\.\\.(.|\n)*stack frame is\r?\ndeep(.|\n)*called from - deep");
}

// A built-in that runs code which calls the built-in again: runs nest
// without end, which is reported like runaway recursion, never a crash.
CCode* g_again = nullptr;
void RunAgain(ScriptValue* result, CInstance* self, CInstance* other, int32_t, ScriptValue*) {
    Code_Execute(self, other, g_again, result);
}

TEST(VMDeathTest, RunsNestedWithoutEndAreAStackOverflowReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Function_Add("test_run_again", RunAgain, 0);
            g_again = new CCode("return test_run_again();", false);
            g_again->Compile("again");
            RunQSL("return test_run_again();");
        },
        ::testing::ExitedWithCode(255), "Stack overflow\\.\\.\\.");
}

// Precompiled code comes from game files: damaged code is reported, and
// never reads or writes outside the stack.
TEST(VMDeathTest, DamagedCodeIsReportedNotRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Asm().W(OP_POPZ, VT_VAR).W(OP_POPZ, VT_VAR).Run(), ::testing::ExitedWithCode(255),
                "Stack underflow");
    EXPECT_EXIT(Asm().W(OP_ADD, VT_VAR, VT_VAR).Run(), ::testing::ExitedWithCode(255), "Stack underflow");
    EXPECT_EXIT(Asm().B(OP_POPENV, 0).Run(), ::testing::ExitedWithCode(255), "no environment");
    EXPECT_EXIT(Asm().W(OP_POP, VT_DOUBLE, VT_INT).D(0).Run(), ::testing::ExitedWithCode(255),
                "Pop :: Execution Error - Instruction malformed");
}

TEST(VMExec, BranchesOutsideTheCodeEndIt) {
    EXPECT_EQ(Asm().B(OP_B, -100).Real(), -999);
    EXPECT_EQ(Asm().B(OP_B, 100).Real(), -999);
    // An operand cut off by the end of the code is not read.
    EXPECT_EQ(Asm().W(OP_PUSH, VT_DOUBLE).Real(), -999);
}

TEST(VMDeathTest, WithOverGlobalOrLocal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunQSL("with (global) x = 1;"), ::testing::ExitedWithCode(255), "Cannot use global in with statement");
    EXPECT_EXIT(RunQSL("with (local) x = 1;"), ::testing::ExitedWithCode(255), "Cannot use local in with statement");
}

TEST(VMExec, SilencedErrorsEndTheRunQuietly) {
    VM_SetSilentErrors(true);
    CCode code("a = 1; b = \"x\" + a; c = 3;", false);
    ASSERT_TRUE(code.Compile("watch"));
    ScriptValue result = ScriptValue_Zero();
    EXPECT_FALSE(Code_Execute(nullptr, nullptr, &code, &result));
    EXPECT_FALSE(Code_Execute_Value(nullptr, nullptr, &code, &result));
    EXPECT_STREQ(ScriptValue_Text(&result), "ERROR");
    ScriptValue_Free(&result);
    VM_SetSilentErrors(false);
}

// The dispatch loop computes some operators itself (conv of a real variable
// to int32 or boolean, div and mod of numbers); the handlers compute the
// general case.  Both must give the same result for every value.
double ThroughHandler(VMOperator handler, uint8_t types, double left, double right) {
    alignas(8) uint8_t stack[4 * kVMValueSlot] = {};
    uint8_t* sp = stack + 2 * kVMValueSlot;
    VM_Value(sp + kVMSlot) = ScriptValue{VALUE_REAL, nullptr, left};  // T2: a variable
    VM_Double(sp) = right;                                            // T1: a double
    VMState state{};
    uint8_t* out = handler(types, sp, &state);
    EXPECT_FALSE(state.failed);
    return VM_Value(out).real;
}

bool SameReal(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// The integer form of the remainder gives what fmod gives.
TEST(VMExec, RemainderOfWholeNumbersIsFmod) {
    const double wholes[] = {0, -0.0, 1, -1, 7, -7, 2147483647, -2147483647, 2147483648, -2147483648, 4294967296,
                             9007199254740991, -9007199254740991, 1e15 + 3};
    for (double a : wholes)
        for (double b : wholes) {
            if (b == 0) continue;
            EXPECT_TRUE(SameReal(VM_RealRemainder(a, b), std::fmod(a, b))) << a << " mod " << b;
        }
}

TEST(VMExec, LoopFastPathsAgreeWithTheHandlers) {
    const double values[] = {0.0, -0.0, 0.5, 0.50001, -0.7, 2.5, -2.5, 7, -7, 1e-11, 2147483647.9, -2147483648.5,
                             3e9, -3e9, 1e300, 9007199254740993.0, -9007199254740992.0, INFINITY, NAN};
    for (double a : values) {
        // conv.v.i and conv.v.b: the loop (a real variable) against the handler.
        for (uint8_t to : {VT_INT, VT_BOOL}) {
            double loop = Asm().W(OP_PUSH, VT_DOUBLE).D(a).W(OP_CONV, VT_DOUBLE, VT_VAR).W(OP_CONV, VT_VAR, to)
                              .W(OP_CONV, to, VT_VAR).Real();
            alignas(8) uint8_t stack[2 * kVMValueSlot] = {};
            VM_Value(stack) = ScriptValue{VALUE_REAL, nullptr, a};
            VMState state{};
            uint8_t* out = DoConv(static_cast<uint8_t>(to << 4 | VT_VAR), stack, &state);
            double handler = to == VT_INT ? VM_Int(out) : VM_Bool(out) ? 1 : 0;
            EXPECT_TRUE(SameReal(loop, handler)) << a << " to type " << int(to);
        }
        // add, sub and mul of two real variables.
        for (double b : values) {
            for (uint8_t op : {OP_ADD, OP_SUB, OP_MUL}) {
                double loop = Asm().W(OP_PUSH, VT_DOUBLE).D(a).W(OP_CONV, VT_DOUBLE, VT_VAR).W(OP_PUSH, VT_DOUBLE)
                                  .D(b).W(OP_CONV, VT_DOUBLE, VT_VAR).W(op, VT_VAR, VT_VAR).Real();
                alignas(8) uint8_t stack[3 * kVMValueSlot] = {};
                VM_Value(stack + kVMValueSlot) = ScriptValue{VALUE_REAL, nullptr, a};
                VM_Value(stack) = ScriptValue{VALUE_REAL, nullptr, b};
                VMState state{};
                VMOperator handler = op == OP_ADD ? DoAdd : op == OP_SUB ? DoSub : DoMul;
                uint8_t* out = handler(VT_VAR << 4 | VT_VAR, stack, &state);
                EXPECT_TRUE(SameReal(loop, VM_Value(out).real)) << a << " op " << int(op) << " " << b;
            }
        }
        // div and mod of a variable by a double, every nonzero divisor.
        for (double b : values) {
            if (!(std::fabs(b) >= 1e-10)) continue;
            for (uint8_t op : {OP_DIV, OP_MOD}) {
                double loop = Asm().W(OP_PUSH, VT_DOUBLE).D(a).W(OP_CONV, VT_DOUBLE, VT_VAR).W(OP_PUSH, VT_DOUBLE)
                                  .D(b).W(op, VT_DOUBLE, VT_VAR).Real();
                double handler = ThroughHandler(op == OP_DIV ? DoDiv : DoMod, VT_VAR << 4 | VT_DOUBLE, a, b);
                EXPECT_TRUE(SameReal(loop, handler)) << a << (op == OP_DIV ? " div " : " mod ") << b;
            }
        }
    }
}

// The loop runs "L += K" and "compare L with K, then branch" on a local as
// one step; on a global the same words run one by one.  Both must agree.
// (The step-by-step form pushes K with push.i: push.e K before arithmetic
// is itself taken as one step.)
struct Sequence {
    int32_t target;  // -7 a local (run as one step), -5 a global (step by step)
    Asm& PushK(Asm& a, int32_t k) const {
        return target == -7 ? a.W(OP_PUSH, VT_INLINE, 0, k) : a.W(OP_PUSH, VT_INT).I(k);
    }
    uint32_t Reference() const { return 100000u | kVarRefNoIndex | kVarRefImmediateTarget; }
    Asm& Store(Asm& a, uint8_t type) const { return a.W(OP_POP, VT_VAR, type, target).I(int32_t(Reference())); }
    Asm& Push(Asm& a) const { return a.W(OP_PUSH, VT_VAR, 0, target).I(int32_t(Reference())); }
    double AddInline(double start, int32_t k) const {
        Asm a;
        Store(a.W(OP_PUSH, VT_DOUBLE).D(start), VT_DOUBLE);
        PushK(Push(a), k).W(OP_ADD, VT_INT, VT_VAR);
        Store(a, VT_VAR);
        Push(a).W(OP_RET, VT_VAR);
        return a.Real();
    }
    // L = start op K, and L = start op start2 (two real variables).
    double Assign(double start, int32_t k, uint8_t op) const {
        Asm a;
        PushK(a.W(OP_PUSH, VT_DOUBLE).D(start).W(OP_CONV, VT_DOUBLE, VT_VAR), k).W(op, VT_INT, VT_VAR);
        Store(a, VT_VAR);
        Push(a).W(OP_RET, VT_VAR);
        return a.Real();
    }
    double AssignPair(double start, double start2, uint8_t op) const {
        Asm a;
        a.W(OP_PUSH, VT_DOUBLE).D(start).W(OP_CONV, VT_DOUBLE, VT_VAR);
        a.W(OP_PUSH, VT_DOUBLE).D(start2).W(OP_CONV, VT_DOUBLE, VT_VAR).W(op, VT_VAR, VT_VAR);
        Store(a, VT_VAR);
        Push(a).W(OP_RET, VT_VAR);
        return a.Real();
    }
    std::string Append(const char* start, const char* k) const {
        Asm a;
        Store(a.W(OP_PUSH, VT_STRING).S(start), VT_STRING);
        Push(a).W(OP_PUSH, VT_STRING).S(k).W(OP_ADD, VT_STRING, VT_VAR);
        Store(a, VT_VAR);
        Push(a).W(OP_RET, VT_VAR);
        return a.Text();
    }
    // L op K with K pushed by push.e, left on the stack (a comparison as a
    // real), or stored back into L.
    double OpInline(double start, int32_t k, uint8_t op, bool store) const {
        Asm a;
        Store(a.W(OP_PUSH, VT_DOUBLE).D(start), VT_DOUBLE);
        Push(a).W(OP_PUSH, VT_INLINE, 0, k).W(op, VT_INT, VT_VAR);
        if (op >= OP_SLT && op <= OP_SGT) return a.W(OP_CONV, VT_BOOL, VT_VAR).W(OP_RET, VT_VAR).Real();
        if (!store) return a.W(OP_RET, VT_VAR).Real();
        Store(a, VT_VAR);
        return Push(a).W(OP_RET, VT_VAR).Real();
    }
    // 1 when the branch was not taken, 0 when it was.
    double CompareBranch(double start, int32_t k, bool inlineK, uint8_t compare, uint8_t branch) const {
        Asm a;
        Store(a.W(OP_PUSH, VT_DOUBLE).D(start), VT_DOUBLE);
        Push(a);
        if (inlineK)
            a.W(OP_PUSH, VT_INLINE, 0, k);
        else
            a.W(OP_PUSH, VT_INT).I(k);
        a.W(compare, VT_INT, VT_VAR).B(branch, 3).W(OP_PUSH, VT_INLINE, 0, 1).W(OP_RET, VT_INT);
        a.W(OP_PUSH, VT_INLINE, 0, 0).W(OP_RET, VT_INT);
        return a.Real();
    }
};

TEST(VMExec, SequencesOnLocalsAgreeWithTheSingleSteps) {
    Variable_Init();
    const Sequence local{-7}, global{-5};
    const double starts[] = {0, -0.0, 1, -1, 2.5, 1e15, 99999.999995, 100000.00001, 7.000001, -7, 1e300};
    const int32_t ks[] = {0, 1, -1, 7, 20000, -32768, 32767};  // push.e holds 16 bits
    for (double start : starts) {
        for (int32_t k : ks) {
            EXPECT_EQ(local.AddInline(start, k), global.AddInline(start, k)) << start << " += " << k;
            for (uint8_t compare = OP_SLT; compare <= OP_SGT; ++compare)
                for (uint8_t branch : {OP_BT, OP_BF})
                    for (bool inlineK : {true, false})
                        EXPECT_EQ(local.CompareBranch(start, k, inlineK, compare, branch),
                                  global.CompareBranch(start, k, inlineK, compare, branch))
                            << start << " op " << int(compare) << " " << k << " branch " << int(branch);
        }
    }
    // push.e K then arithmetic on a real variable, against push.i K.
    for (double start : starts) {
        for (int32_t k : ks) {
            for (uint8_t op : {OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_SLT, OP_SLE, OP_SEQ, OP_SNE, OP_SGE, OP_SGT}) {
                if (k == 0 && (op == OP_DIV || op == OP_MOD)) continue;
                bool compare = op >= OP_SLT && op <= OP_SGT;
                Asm fusedCode, stepsCode;
                fusedCode.W(OP_PUSH, VT_DOUBLE).D(start).W(OP_CONV, VT_DOUBLE, VT_VAR).W(OP_PUSH, VT_INLINE, 0, k)
                    .W(op, VT_INT, VT_VAR);
                stepsCode.W(OP_PUSH, VT_DOUBLE).D(start).W(OP_CONV, VT_DOUBLE, VT_VAR).W(OP_PUSH, VT_INT).I(k)
                    .W(op, VT_INT, VT_VAR);
                if (compare) {
                    fusedCode.W(OP_CONV, VT_BOOL, VT_VAR);
                    stepsCode.W(OP_CONV, VT_BOOL, VT_VAR);
                }
                double fused = fusedCode.Real();
                double steps = stepsCode.Real();
                EXPECT_TRUE(SameReal(fused, steps)) << start << " op " << int(op) << " " << k;
            }
        }
    }
    // Arithmetic stored in a local at once.
    for (double start : starts) {
        for (int32_t k : ks) {
            for (uint8_t op : {OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD}) {
                if (k == 0 && (op == OP_DIV || op == OP_MOD)) continue;
                EXPECT_TRUE(SameReal(local.Assign(start, k, op), global.Assign(start, k, op)))
                    << start << " op " << int(op) << " " << k;
            }
        }
        for (double start2 : starts)
            for (uint8_t op : {OP_ADD, OP_SUB, OP_MUL})
                EXPECT_TRUE(SameReal(local.AssignPair(start, start2, op), global.AssignPair(start, start2, op)))
                    << start << " op " << int(op) << " " << start2;
    }
    // push.e K  push.v L  conv.v.i: an array's target and index.
    for (double start : starts) {
        for (int32_t k : ks) {
            auto targetAndIndex = [&](const Sequence& s) {
                Asm a;
                s.Store(a.W(OP_PUSH, VT_DOUBLE).D(start), VT_DOUBLE);
                s.Push(a.W(OP_PUSH, VT_INLINE, 0, k)).W(OP_CONV, VT_VAR, VT_INT).W(OP_SUB, VT_INT, VT_INT);
                return a.W(OP_CONV, VT_INT, VT_VAR).Real();
            };
            EXPECT_EQ(targetAndIndex(local), targetAndIndex(global)) << k << " [" << start << "]";
        }
    }
    for (const char* start : {"", "ab", "x"})
        for (const char* k : {"", "cd"}) EXPECT_EQ(local.Append(start, k), global.Append(start, k));
    EXPECT_EQ(local.Append("ab", "cd"), "abcd");
}

// A branch into the middle of a fused sequence runs the steps from there:
// L = M + 1 through the tail of "L += 1", whose head is never run.
TEST(VMExec, ABranchIntoAFusedSequenceRunsItsTail) {
    Variable_Init();
    const uint32_t l = 100000u | kVarRefNoIndex | kVarRefImmediateTarget;
    const uint32_t m = 100001u | kVarRefNoIndex | kVarRefImmediateTarget;
    Asm a;
    a.W(OP_PUSH, VT_INLINE, 0, 10).W(OP_POP, VT_VAR, VT_INT, -7).I(int32_t(m));
    a.W(OP_PUSH, VT_INLINE, 0, 0).W(OP_POP, VT_VAR, VT_INT, -7).I(int32_t(l));
    a.W(OP_PUSH, VT_VAR, 0, -7).I(int32_t(m)).B(OP_B, 3);
    a.W(OP_PUSH, VT_VAR, 0, -7).I(int32_t(l)).W(OP_PUSH, VT_INLINE, 0, 1).W(OP_ADD, VT_INT, VT_VAR);
    a.W(OP_POP, VT_VAR, VT_VAR, -7).I(int32_t(l));
    a.W(OP_PUSH, VT_VAR, 0, -7).I(int32_t(l)).W(OP_RET, VT_VAR);
    EXPECT_EQ(a.Real(), 11);
    ASSERT_NE(a.buffer.Decoded(), nullptr);
    EXPECT_TRUE(a.buffer.Decoded()->verified);  // it ran from its translation
}

// The remainder by an immediate (its own fast division) gives the general
// remainder's result to the bit, sign of zero and NaN included.
TEST(VMExec, RemainderByAnImmediateIsTheGeneralRemainder) {
    const double lefts[] = {0.0, -0.0, 7, -7, 12, -12, 2147483647.0, -2147483648.0, 2147483648.0, -2147483649.0,
                            1e15 + 1, -1e15 - 1, 9007199254740993.0, 3.5, -3.5, 1e300, NAN, INFINITY, -INFINITY};
    const int32_t ks[] = {1, -1, 2, 7, -7, 32767, -32768};
    for (double left : lefts) {
        for (int32_t k : ks) {
            double fast = VM_RealRemainderByWhole(left, k), general = VM_RealRemainder(left, k);
            if (std::isnan(general)) {
                EXPECT_TRUE(std::isnan(fast)) << left << " mod " << k;
                continue;
            }
            EXPECT_EQ(fast, general) << left << " mod " << k;
            EXPECT_EQ(std::signbit(fast), std::signbit(general)) << left << " mod " << k;
        }
    }
}

// Code that ends, or returns, with more on the stack than its result (the
// verifier allows it; precompiled code may do it): what lies below the
// result is freed, whichever loop runs it.
TEST(VMExec, ValuesLeftBelowTheResultAreFreed) {
    Variable_Init();
    for (bool watching : {false, true}) {
        if (watching) VM_AddBreakpoint("no such unit", 1);
        for (uint8_t leave : {uint8_t(0), uint8_t(OP_RET)}) {
            Asm a;
            a.W(OP_PUSH, VT_STRING).S("below").W(OP_PUSH, VT_STRING).S("also").W(OP_CONV, VT_STRING, VT_VAR);
            a.W(OP_PUSH, VT_STRING).S("top").W(OP_CONV, VT_STRING, VT_VAR);
            if (leave == OP_RET) a.W(OP_RET, VT_VAR);
            EXPECT_EQ(a.Text(), "top");  // the first run makes what stays
            uint32_t blocks = MemoryManager::BlockCount();
            for (int k = 0; k < 5; ++k) EXPECT_EQ(a.Text(), "top");
            EXPECT_EQ(MemoryManager::BlockCount(), blocks) << (watching ? "checking loop " : "") << int(leave);
        }
        VM_ClearBreakpoints();
    }
}

// The loop's side table is made for the words a buffer held when it first
// ran: writing to the buffer drops it, and the next run sees the new code
// (its sequences recognised afresh).
TEST(VMExec, WritingToCodeThatRanDropsItsSideTable) {
    Variable_Init();
    const Sequence local{-7};
    Asm a;
    local.Store(a.W(OP_PUSH, VT_DOUBLE).D(2), VT_DOUBLE);
    EXPECT_EQ(a.Real(), -999);  // nothing left on the stack
    EXPECT_NE(a.buffer.Shapes(), nullptr);
    local.PushK(local.Push(a), 3).W(OP_ADD, VT_INT, VT_VAR);
    EXPECT_EQ(a.buffer.Shapes(), nullptr);
    local.Store(a, VT_VAR);
    local.Push(a);
    EXPECT_EQ(a.Real(), 5);
    a.buffer.PatchBranch(0, 0);  // any rewrite drops it
    EXPECT_EQ(a.buffer.Shapes(), nullptr);
}

// Appending to an owned text gives VM_Concatenate's text (null for the
// empty result), in place once the block has room, never touching a copy.
TEST(VMExec, AppendInPlaceGivesTheConcatenation) {
    struct Case {
        const char* left;
        const char* right;
    };
    const Case cases[] = {{nullptr, nullptr}, {nullptr, ""}, {"", nullptr}, {"", ""}, {nullptr, "ab"},
                          {"ab", nullptr}, {"", "cd"}, {"ab", ""}, {"ab", "cd"}};
    for (const Case& c : cases) {
        bool tooLong;
        char* expected = VM_Concatenate(c.left, c.right, &tooLong);
        char* got = VM_Append(c.left != nullptr ? ScriptValue_DupText(c.left) : nullptr, c.right);
        EXPECT_EQ(got == nullptr, expected == nullptr)
            << (c.left ? c.left : "null") << "+" << (c.right ? c.right : "null");
        if (got != nullptr && expected != nullptr) {
            EXPECT_STREQ(got, expected);
        }
        MEM_FREE(got);
        MEM_FREE(expected);
    }
    char* text = nullptr;
    std::string built;
    for (int32_t k = 0; k < 200; ++k) {
        const char* piece = k % 3 == 0 ? "xyz" : "q";
        text = VM_Append(text, piece);
        built += piece;
        ASSERT_STREQ(text, built.c_str());
    }
    MEM_FREE(text);
    // A copy taken between appends keeps its text.
    std::string twenty;
    for (int32_t k = 0; k < 20; ++k) twenty += "ab";
    EXPECT_EQ(vmtest::RunString("var s, t, i; s = \"\"; for (i = 0; i < 20; i += 1) { s += \"ab\"; if (i == 5) t = s; }"
                                "s += \"!\"; return t + \"|\" + s;"),
              "abababababab|" + twenty + "!");
}

// argument0 .. argument15 and argument[i] pushed through targets -1, -2
// and -6 read the slot directly; the getters answer the same for every
// kind of slot content and every index, in range or not.
TEST(VMExec, ArgumentReadsAgreeWithTheirGetters) {
    Variable_BuiltIn_Init();
    struct Content {
        int32_t kind;
        const char* text;
        double real;
    };
    const Content contents[] = {{VALUE_REAL, nullptr, 2.5},  {VALUE_STRING, "ab", 0},    {VALUE_STRING, "", 0},
                                {VALUE_STRING, nullptr, 7},  {VALUE_REAL, "stale", -1}, {VALUE_REAL, nullptr, -0.0}};
    auto check = [](int32_t target, int32_t id, bool indexed, int32_t index) {
        Asm a;
        if (indexed) a.W(OP_PUSH, VT_INT).I(index);
        uint32_t reference = uint32_t(id) | kVarRefImmediateTarget | (indexed ? 0 : kVarRefNoIndex);
        ScriptValue pushed = a.W(OP_PUSH, VT_VAR, 0, target).I(int32_t(reference)).W(OP_RET, VT_VAR).Run();
        ScriptValue got = ScriptValue_Zero();
        EXPECT_TRUE(Variable_GetValue(nullptr, id, index, &got));
        EXPECT_EQ(pushed.kind, got.kind) << id << "[" << index << "] target " << target;
        EXPECT_TRUE(SameReal(pushed.real, got.real)) << id << "[" << index << "] target " << target;
        EXPECT_EQ(pushed.str == nullptr, got.str == nullptr) << id << "[" << index << "] target " << target;
        if (pushed.str != nullptr && got.str != nullptr) {
            EXPECT_STREQ(pushed.str, got.str);
        }
        ScriptValue_Free(&pushed);
        ScriptValue_Free(&got);
    };
    int32_t indexed = Variable_BuiltIn_Find("argument");
    ASSERT_GE(indexed, 0);
    for (const Content& c : contents) {
        for (int32_t slot = 0; slot < kArgumentSlotCount; ++slot)
            Code_Argument_Set(slot, c.kind, c.text, c.real + slot);
        for (int32_t target : {-1, -2, -6}) {
            for (int32_t slot = 0; slot < kArgumentSlotCount; ++slot) {
                int32_t id = Variable_BuiltIn_Find(("argument" + std::to_string(slot)).c_str());
                ASSERT_GE(id, 0);
                check(target, id, false, 0);
                check(target, id, true, slot);
            }
            for (int32_t index : {-1, 0, 3, 15, 16, 1000}) check(target, indexed, true, index);
            check(target, indexed, false, 0);
        }
    }
    // argument0 then push.e K and an operation or a compare and branch
    // (taken as one step for add, sub and the branches) against the same
    // words on a global.
    int32_t argument0 = Variable_BuiltIn_Find("argument0");
    const Sequence global{-5};
    auto onArgument = [&](double start, int32_t k, uint8_t op, uint8_t branch) {
        Code_Argument_Set(0, VALUE_REAL, nullptr, start);
        Asm a;
        a.W(OP_PUSH, VT_VAR, 0, -6).I(int32_t(uint32_t(argument0) | kVarRefNoIndex | kVarRefImmediateTarget));
        a.W(OP_PUSH, VT_INLINE, 0, k).W(op, VT_INT, VT_VAR);
        if (branch != 0) {
            a.B(branch, 3).W(OP_PUSH, VT_INLINE, 0, 1).W(OP_RET, VT_INT);
            return a.W(OP_PUSH, VT_INLINE, 0, 0).W(OP_RET, VT_INT).Real();
        }
        if (op >= OP_SLT && op <= OP_SGT) a.W(OP_CONV, VT_BOOL, VT_VAR);
        return a.W(OP_RET, VT_VAR).Real();
    };
    for (double start : {0.0, -0.0, 1.0, -1.0, 2.5, 1e15, 7.000001, 99999.999995, 1e300})
        for (int32_t k : {0, 1, -1, 2, 7, -32768, 32767})
            for (uint8_t op : {OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_SLT, OP_SLE, OP_SEQ, OP_SNE, OP_SGE, OP_SGT}) {
                if (k == 0 && (op == OP_DIV || op == OP_MOD)) continue;
                EXPECT_TRUE(SameReal(onArgument(start, k, op, 0), global.OpInline(start, k, op, false)))
                    << start << " op " << int(op) << " " << k;
                if (op < OP_SLT) continue;
                for (uint8_t branch : {OP_BT, OP_BF})
                    EXPECT_EQ(onArgument(start, k, op, branch), global.CompareBranch(start, k, true, op, branch))
                        << start << " op " << int(op) << " " << k << " branch " << int(branch);
            }
    // A string argument takes the general path.
    Code_Argument_Set(0, VALUE_STRING, "ab", 0);
    Asm concat;
    concat.W(OP_PUSH, VT_VAR, 0, -6).I(int32_t(uint32_t(argument0) | kVarRefNoIndex | kVarRefImmediateTarget));
    EXPECT_EQ(concat.W(OP_PUSH, VT_STRING).S("cd").W(OP_ADD, VT_STRING, VT_VAR).W(OP_RET, VT_VAR).Text(), "abcd");
    for (int32_t slot = 0; slot < kArgumentSlotCount; ++slot) Code_Argument_Set(slot, VALUE_REAL, nullptr, 0);
    EXPECT_EQ(Variable_BuiltIn_ArgumentSlot(indexed), kBuiltInArgumentIndexed);
    EXPECT_EQ(Variable_BuiltIn_ArgumentSlot(Variable_BuiltIn_Find("argument_count")), -1);
    Variable_BuiltIn_Clear();  // the other VM tests run with an empty registry
    EXPECT_EQ(Variable_BuiltIn_ArgumentSlot(indexed), -1);
}

}  // namespace
