// QSL programs run through the compiler, the code generator and the VM,
// each against the value it returns.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <optional>
#include <string>

#include "foundation/memory_manager.h"
#include "script/code_error.h"
#include "script/error_report.h"
#include "script/instance_lookup.h"
#include "script/operators.h"
#include "script/vm_debug.h"
#include "script/vm_error.h"
#include "script/tree_exec.h"
#include "script/variables.h"
#include "support/test_world.h"
#include "vm_support_test.h"

namespace {

struct RealCase {
    const char* source;
    double expected;
    bool vmOnly = false;  // the tree walker's own rules give another value (tree_exec_test.cpp)
};

// The cases an executor runs.
bool Runs(const RealCase& c, bool treeWalker) { return !(treeWalker && c.vmOnly); }

// Every table runs on the VM and on the tree walker (true).
class VMProgram : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        Code_SetTreeExecutor(TreeExec_Run);
        Code_SetOldExec(GetParam());
        Variable_Init();
        self_ = qmtest::AddTestInstance(100001, 1);
    }
    void TearDown() override {
        qmtest::ClearTestInstances();
        vmtest::ClearScripts();
        Code_SetOldExec(false);
    }
    CInstance* self_ = nullptr;
};

const RealCase kArithmetic[] = {
    {"return 1 + 2 * 3;", 7},
    {"a = 7; b = 2; return a / b;", 3.5},
    {"a = 7; b = 2; return a div b;", 3},
    {"a = -7; b = 2; return a mod b;", -1},
    {"a = -7; b = 2; return a div b;", -3},
    {"a = 7.5; return a mod 2;", 1.5},
    {"a = 5; a += 3; a -= 1; a *= 2; a /= 7; return a;", 2},
    {"a = 6; a |= 1; a &= 5; a ^= 12; return a;", 9},
    {"a = 1; return a << 4;", 16},
    {"a = -16; return a >> 2;", -4},
    {"a = 5; return -a;", -5},
    {"a = 5; return ~a;", -6},
    {"a = 12; b = 10; return (a & b) + (a | b) * 100 + (a ^ b) * 10000;", 8 + 1400 + 60000},
    {"a = 3; return !a;", 0},
    {"a = 0; return not a;", 1},
    {"return 40000 + 1;", 40001},
    {"a = 2147483647; return a + 1;", 2147483648.0},
    {"a = 0.1; return a + 0.2 == 0.3;", 1, true},  // the VM compares within the epsilon
    {"a = 1; return a == 1.0001;", 0},
    {"a = 3; return (a > 2) + (a >= 3) + (a < 4) + (a <= 2) + (a != 3) + (a <> 4);", 4},
    // Shift operands are converted to int32, which shifts by the count's low 5 bits.
    {"x = 1; return x << 40;", 256},
    {"x = 1; return 1 << 40;", 256},
};

TEST_P(VMProgram, ArithmeticAndComparisons) {
    for (const RealCase& c : kArithmetic) {
        if (!Runs(c, GetParam())) continue;
        EXPECT_DOUBLE_EQ(vmtest::RunReal(c.source, self_), c.expected) << c.source;
    }
}

// Every operator on every pair of operand types the generator emits with a
// whole constant beyond 32 bits (an int64 on the stack), with a comparison's
// boolean, an int32 (x | 0) and a variable (x = 6): each computes.  Where a
// second value is given, the tree walker's own rules give it (it truncates
// div's operands to 32 bits first and rounds bitwise operands to int32; the
// VM takes an int64's low 32 bits).
struct OperatorCase {
    const char* source;
    double vm;
    std::optional<double> tree = std::nullopt;
};

const OperatorCase kOperandTypes[] = {
    {"x + 4000000000", 4000000006}, {"4000000000 + x", 4000000006}, {"4000000000 + (x == 6)", 4000000001},
    {"(x == 6) + 4000000000", 4000000001}, {"4000000000 + (x | 0)", 4000000006},
    {"(x | 0) + 4000000000", 4000000006}, {"x - 4000000000", -3999999994}, {"4000000000 - x", 3999999994},
    {"4000000000 - (x == 6)", 3999999999}, {"(x == 6) - 4000000000", -3999999999},
    {"4000000000 - (x | 0)", 3999999994}, {"(x | 0) - 4000000000", -3999999994}, {"x * 4000000000", 24000000000},
    {"4000000000 * x", 24000000000}, {"4000000000 * (x == 6)", 4000000000}, {"(x == 6) * 4000000000", 4000000000},
    {"4000000000 * (x | 0)", 24000000000}, {"(x | 0) * 4000000000", 24000000000}, {"x / 4000000000", 1.5e-09},
    {"4000000000 / x", 666666666.6666666}, {"4000000000 / (x == 6)", 4000000000},
    {"(x == 6) / 4000000000", 2.5e-10}, {"4000000000 / (x | 0)", 666666666.6666666},
    {"(x | 0) / 4000000000", 1.5e-09}, {"x div 4000000000", 0}, {"4000000000 div x", 666666666, -357913941},
    {"4000000000 div (x == 6)", -2147483648}, {"(x == 6) div 4000000000", 0},
    {"4000000000 div (x | 0)", 666666666, -357913941}, {"(x | 0) div 4000000000", 0}, {"x mod 4000000000", 6},
    {"4000000000 mod x", 4}, {"4000000000 mod (x == 6)", 0}, {"(x == 6) mod 4000000000", 1},
    {"4000000000 mod (x | 0)", 4}, {"(x | 0) mod 4000000000", 6}, {"x | 4000000000", -294967290, -2147483642},
    {"4000000000 | x", -294967290, -2147483642}, {"4000000000 | (x == 6)", -294967295, -2147483647},
    {"(x == 6) | 4000000000", -294967295, -2147483647}, {"4000000000 | (x | 0)", -294967290, -2147483642},
    {"(x | 0) | 4000000000", -294967290, -2147483642}, {"x & 4000000000", 0}, {"4000000000 & x", 0},
    {"4000000000 & (x == 6)", 0}, {"(x == 6) & 4000000000", 0}, {"4000000000 & (x | 0)", 0},
    {"(x | 0) & 4000000000", 0}, {"x ^ 4000000000", -294967290, -2147483642},
    {"4000000000 ^ x", -294967290, -2147483642}, {"4000000000 ^ (x == 6)", -294967295, -2147483647},
    {"(x == 6) ^ 4000000000", -294967295, -2147483647}, {"4000000000 ^ (x | 0)", -294967290, -2147483642},
    {"(x | 0) ^ 4000000000", -294967290, -2147483642}, {"x << 4000000000", 6}, {"4000000000 << x", -1698037760, 0},
    {"4000000000 << (x == 6)", -589934592, 0}, {"(x == 6) << 4000000000", 1},
    {"4000000000 << (x | 0)", -1698037760, 0}, {"(x | 0) << 4000000000", 6}, {"x >> 4000000000", 6},
    {"4000000000 >> x", -4608864, -33554432}, {"4000000000 >> (x == 6)", -147483648, -1073741824},
    {"(x == 6) >> 4000000000", 1}, {"4000000000 >> (x | 0)", -4608864, -33554432}, {"(x | 0) >> 4000000000", 6},
    {"x < 4000000000", 1}, {"4000000000 < x", 0}, {"4000000000 < (x == 6)", 0}, {"(x == 6) < 4000000000", 1},
    {"4000000000 < (x | 0)", 0}, {"(x | 0) < 4000000000", 1}, {"x <= 4000000000", 1}, {"4000000000 <= x", 0},
    {"4000000000 <= (x == 6)", 0}, {"(x == 6) <= 4000000000", 1}, {"4000000000 <= (x | 0)", 0},
    {"(x | 0) <= 4000000000", 1}, {"x == 4000000000", 0}, {"4000000000 == x", 0}, {"4000000000 == (x == 6)", 0},
    {"(x == 6) == 4000000000", 0}, {"4000000000 == (x | 0)", 0}, {"(x | 0) == 4000000000", 0},
    {"x != 4000000000", 1}, {"4000000000 != x", 1}, {"4000000000 != (x == 6)", 1}, {"(x == 6) != 4000000000", 1},
    {"4000000000 != (x | 0)", 1}, {"(x | 0) != 4000000000", 1}, {"x >= 4000000000", 0}, {"4000000000 >= x", 1},
    {"4000000000 >= (x == 6)", 1}, {"(x == 6) >= 4000000000", 0}, {"4000000000 >= (x | 0)", 1},
    {"(x | 0) >= 4000000000", 0}, {"x > 4000000000", 0}, {"4000000000 > x", 1}, {"4000000000 > (x == 6)", 1},
    {"(x == 6) > 4000000000", 0}, {"4000000000 > (x | 0)", 1}, {"(x | 0) > 4000000000", 0},
    {"y = x; y += 4000000000; return y;", 4000000006}, {"y = x; y -= 4000000000; return y;", -3999999994},
    {"y = x; y *= 4000000000; return y;", 24000000000}, {"y = x; y /= 4000000000; return y;", 1.5e-09},
    {"y = x; y |= 4000000000; return y;", 4000000006, -2147483642}, {"y = x; y &= 4000000000; return y;", 0},
    {"y = x; y ^= 4000000000; return y;", 4000000006, -2147483642}, {"(x == 6) < x", 1}, {"x < (x == 6)", 0},
    {"(x == 6) < 2.5", 1}, {"2.5 < (x == 6)", 0}, {"(x == 6) < (x == 6)", 0}, {"(x == 6) == x", 0},
    {"x == (x == 6)", 0}, {"(x == 6) == 2.5", 0}, {"2.5 == (x == 6)", 0}, {"(x == 6) == (x == 6)", 1},
    {"(x == 6) >= x", 0}, {"x >= (x == 6)", 1}, {"(x == 6) >= 2.5", 0}, {"2.5 >= (x == 6)", 1},
    {"(x == 6) >= (x == 6)", 1}, {"-4000000000 + x", -3999999994}, {"~4000000000 + x", 2147483653},
    {"!4000000000 + x", 6},
};

TEST_P(VMProgram, EveryOperatorComputesOnEveryOperandType) {
    for (const OperatorCase& c : kOperandTypes) {
        std::string source = std::string(c.source);
        source = "x = 6; " + (source.find("return") == std::string::npos ? "return " + source + ";" : source);
        double expected = GetParam() && c.tree.has_value() ? *c.tree : c.vm;
        EXPECT_DOUBLE_EQ(vmtest::RunReal(source.c_str(), self_), expected) << c.source;
    }
}

// A decimal literal's k-th digit after the point adds d / 10^k: each literal
// is the nearest double to its value, and comparisons folded at compile time
// use the exact difference.
const RealCase kLiterals[] = {
    {"return 0.3;", 0.3},
    {"return 2.675;", 2.675},
    {"return 123.456;", 123.456},
    {"return 0.0000001;", 1e-07},
    {"return 3.14159265358979323846;", 3.141592653589793},
    {"return $1F;", 31},
    {"return 0.3 == 3 / 10;", 1},
    {"return (0.1 + 0.2) == 0.3;", 0},
};

TEST_P(VMProgram, DecimalLiteralsAreTheNearestDoubles) {
    for (const RealCase& c : kLiterals) EXPECT_EQ(vmtest::RunReal(c.source, self_), c.expected) << c.source;
}

const RealCase kLogic[] = {
    {"a = 1; b = 0; return a and b;", 0},
    {"a = 1; b = 0; return a or b;", 1},
    {"a = 1; b = 1; return a xor b;", 0},
    {"a = 0.4; return a && 1;", 0},
    {"a = 0.6; return a || 0;", 1},
    // The VM evaluates both operands: no short-circuit.
    {"a = 0; b = a and test_count(); return test_count();", 2},
    {"a = 1; b = a or test_count(); return test_count();", 2},
};

TEST_P(VMProgram, LogicalOperatorsEvaluateBothSides) {
    for (const RealCase& c : kLogic) {
        vmtest::RunReal("return 0;");  // registers the built-ins
        double before = vmtest::CountCalls();
        bool counts = std::string(c.source).find("test_count") != std::string::npos;
        double got = vmtest::RunReal(c.source, self_);
        EXPECT_DOUBLE_EQ(got - (counts ? before : 0), c.expected) << c.source;
    }
}

TEST_P(VMProgram, Strings) {
    EXPECT_EQ(vmtest::RunString("a = \"ab\"; b = \"cd\"; return a + b;", self_), "abcd");
    EXPECT_EQ(vmtest::RunString("a = \"ab\"; return 3 * a;", self_), "ababab");
    EXPECT_EQ(vmtest::RunString("a = \"ab\"; n = 0; return n * a;", self_), "");
    EXPECT_EQ(vmtest::RunString("s = \"\"; for (i = 0; i < 3; i += 1) s += \"x\"; return s;", self_), "xxx");
    EXPECT_EQ(vmtest::RunString("return test_concat(\"a\", \"b\");", self_), "ab");
    // A condition times a text: the result is the text, wherever it goes next.
    EXPECT_EQ(vmtest::RunString("a = 2; return (a > 1) * \"yes\" + \"!\";", self_), "yes!");
    EXPECT_DOUBLE_EQ(vmtest::RunReal("a = \"abc\"; b = \"abd\"; return (a < b) + 2 * (a == \"abc\");", self_), 3);
}

// Appending to a text, to each kind of target the VM appends to in place,
// gives the text the single steps give (the checking loop, with a break
// point set, runs them), also when a text is appended to itself.
struct TextCase {
    const char* source;
    const char* expected;
};

const TextCase kAppends[] = {
    {"var s, i; s = \"\"; for (i = 0; i < 5; i += 1) s += \"ab\"; return s;", "ababababab"},
    {"var s, t, i; t = \"xy\"; s = \"-\"; for (i = 0; i < 3; i += 1) s = s + t; return s;", "-xyxyxy"},
    {"s = \"\"; for (i = 0; i < 3; i += 1) s += \"q\"; t = \"!\"; s += t; return s;", "qqq!"},
    {"self.u = \"<\"; self.u += \">\"; return u;", "<>"},
    {"global.g = \"a\"; for (i = 0; i < 3; i += 1) global.g += \"b\"; return global.g;", "abbb"},
    {"globalvar gs; gs = \"\"; gs += \"x\"; gs = gs + \"y\" + \"z\"; return gs;", "xyz"},
    {"a[3] = \"\"; for (i = 0; i < 3; i += 1) a[3] += \"c\"; return a[3];", "ccc"},
    {"var j; j = 1; a[j] = \"<\"; for (i = 0; i < 2; i += 1) a[j] += \">\"; return a[j];", "<>>"},
    {"for (i = 0; i < 3; i += 1) { b[i] = \"n\"; b[i] += \"!\"; } return b[0] + b[1] + b[2];", "n!n!n!"},
    {"c[1, 2] = \"\"; for (i = 0; i < 2; i += 1) c[1, 2] = c[1, 2] + \"a\" + \"b\"; return c[1, 2];", "abab"},
    {"d[0] = \"x\"; d[1] = \"y\"; d[1] = d[0] + \"z\"; return d[1] + d[0];", "xzx"},
    {"var s; s = \"ab\"; s += s; s += s; return s;", "abababab"},
    {"var s; s = \"ab\"; s = s + \"-\" + s; return s;", "ab-ab"},
    {"var s, t; s = \"a\"; t = \"b\"; s += t + \"c\"; return s;", "abc"},
    {"s = \"\"; with (self) s += \"w\"; return s;", "w"},
};

TEST_P(VMProgram, AppendingToEveryTargetBuildsTheText) {
    for (bool checking : {false, true}) {
        if (checking && GetParam()) continue;  // the tree walker has one loop
        if (checking) VM_AddBreakpoint("no such unit", 1);
        for (const TextCase& c : kAppends)
            EXPECT_EQ(vmtest::RunString(c.source, self_), c.expected) << c.source << (checking ? " (checking loop)" : "");
        VM_ClearBreakpoints();
    }
}

// A text that would pass the longest string is refused on every target the
// VM appends to in place, in the single steps and on the tree walker: the
// error is reported, the target keeps its text (n * p, exactly the longest
// string) and the code goes on to return it.  One case fills the text up to
// the bound.  Each case makes few texts of that length: every fresh one
// costs its pages, many times over under the sanitizers.
struct TooLongCase {
    const char* source;  // sets the target and appends to it
    const char* target;  // the target as an expression
    bool refused;        // false: the text fits exactly
};

const TooLongCase kTooLong[] = {
    {"var s; s = n * p; s += \"y\";", "s", true},
    {"var s, i; s = \"abcdefgh\"; for (i = 0; i < 30; i += 1) s += s;", "s", true},
    {"var s, t; s = n * p; t = \"y\"; s = s + t;", "s", true},
    {"var s; s = n * p; s = s + \"y\" + \"z\";", "s", true},
    {"var s, t; s = n * p; t = s + \"y\";", "t", true},
    {"u = n * p; self.u += \"y\";", "u", true},
    {"u = n * p; other.u += \"y\";", "u", true},
    {"global.g = n * p; global.g += \"y\";", "global.g", true},
    {"globalvar gs; gs = n * p; gs += \"y\";", "gs", true},
    {"a[3] = n * p; a[3] += \"y\";", "a[3]", true},
    {"c[1, 2] = n * p; c[1, 2] = c[1, 2] + \"a\" + \"b\";", "c[1, 2]", true},
    {"var s, m; m = n - 1; s = m * p; s += p;", "s", false},
};

// The piece p (1024 bytes) that n = 16384 repeats into the longest string.
constexpr char kTooLongSetup[] = "var n, p; p = \"abcdefgh\"; repeat (7) p += p; n = 16384; ";
static_assert(kMaxStringLength == 16384 * 1024);
constexpr int kHeldBlock = static_cast<int>(2 * kMaxStringLength);
constexpr int kDefaultMmapThreshold = 128 * 1024;  // the C library's start value (and trim threshold)

TEST_P(VMProgram, ATextPastTheLongestIsRefusedAndTheCodeGoesOn) {
    std::string longest;
    while (longest.size() < kMaxStringLength) longest += "abcdefgh";
    Error_SetOptions(false, false);
    Error_SetSilent(true);
    // The C heap keeps the blocks of one case for the next rather than
    // mapping fresh pages each time.
    mallopt(M_MMAP_THRESHOLD, kHeldBlock);
    mallopt(M_TRIM_THRESHOLD, 4 * kHeldBlock);
    for (bool checking : {false, true}) {
        if (checking && GetParam()) continue;  // the tree walker has one loop
        if (checking) VM_AddBreakpoint("no such unit", 1);
        for (const TooLongCase& c : kTooLong) {
            Error_Report_Reset();
            const std::string source = std::string(kTooLongSetup) + c.source + " return " + c.target + ";";
            const char* loop = checking ? " (checking loop)" : "";
            ScriptValue value = vmtest::RunProgram(source.c_str(), self_, self_);
            EXPECT_EQ(value.kind, VALUE_STRING) << c.source << loop;  // real -999: the code stopped
            EXPECT_TRUE(value.kind == VALUE_STRING && strlen(ScriptValue_Text(&value)) == longest.size() &&
                        memcmp(ScriptValue_Text(&value), longest.data(), longest.size()) == 0)
                << c.source << loop;
            ScriptValue_Free(&value);
            EXPECT_EQ(Error_Occurred(), c.refused) << c.source << loop;
            if (c.refused) {
                EXPECT_NE(std::string(Error_Last()).find(kConcatenationTooLong), std::string::npos)
                    << c.source << loop << ": " << Error_Last();
            }
        }
        VM_ClearBreakpoints();
    }
    mallopt(M_MMAP_THRESHOLD, kDefaultMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kDefaultMmapThreshold);
    Error_SetSilent(false);
    Error_Report_Reset();
    Error_SetOptions(true, false);
}

// The repetition operator with counts that no 32- or 64-bit integer holds:
// a result past the longest string stops the code with the error on both
// executors (the count is never taken out of an integer's range into "");
// a count of 0 or less gives "", and so does a NaN count, which names no
// number of times.  One count gives exactly the longest string.
struct RepetitionCase {
    const char* source;  // returns a repetition of p = "ab"
    int64_t length;      // of the result; -1: refused
};

const RepetitionCase kRepetitions[] = {
    {"n = 1; repeat (30) n *= 10000000000; return n * p;", -1},  // 1e300
    {"n = 1; repeat (63) n *= 2; return n * p;", -1},            // 2^63
    {"n = 3000000000; return n * p;", -1},
    {"return 3000000000 * p;", -1},  // the VM holds the constant as an int64
    {"n = 1; repeat (31) n *= 10000000000; return n * p;", -1},  // +inf
    {"n = 8388609; return n * p;", -1},
    {"n = 8388608; return n * p;", static_cast<int64_t>(kMaxStringLength)},
    {"n = 0; return n * p;", 0},
    {"n = -1; return n * p;", 0},
    {"n = 1; repeat (31) n *= 10000000000; n -= n; return n * p;", 0},  // NaN
};

TEST_P(VMProgram, ARepetitionPastTheLongestStopsTheCode) {
    vmtest::RegisterBuiltIns();
    Error_SetOptions(false, false);
    Error_SetSilent(true);
    for (const RepetitionCase& c : kRepetitions) {
        Error_Report_Reset();
        const std::string source = std::string("var n, p; p = \"ab\"; ") + c.source;
        CCode code(source.c_str(), false);
        ASSERT_TRUE(code.Compile("test")) << Code_Error_LastText();
        ScriptValue value = ScriptValue_Zero();
        bool ran = Code_Execute(self_, self_, &code, &value);
        if (c.length < 0) {
            EXPECT_FALSE(ran) << c.source;
            const std::string error = std::string(Error_Last()) + Code_Error_LastText();
            EXPECT_NE(error.find(kRepetitionTooLong), std::string::npos) << c.source << ": " << error;
        } else {
            EXPECT_TRUE(ran) << c.source;
            EXPECT_EQ(value.kind, VALUE_STRING) << c.source;
            EXPECT_EQ(static_cast<int64_t>(strlen(ScriptValue_Text(&value))), c.length) << c.source;
        }
        ScriptValue_Free(&value);
        VM_ResetFatalError();
    }
    Error_SetSilent(false);
    Error_Report_Reset();
    Error_SetOptions(true, false);
}

const RealCase kControl[] = {
    {"s = 0; for (i = 1; i <= 10; i += 1) s += i; return s;", 55},
    {"s = 0; i = 0; while (i < 5) { i += 1; if (i == 3) continue; s += i; } return s;", 12},
    {"s = 0; i = 0; do { i += 1; s += i; } until (i >= 4); return s;", 10},
    {"s = 0; repeat (3) s += 2; return s;", 6},
    {"s = 0; repeat (0) s += 2; return s;", 0},
    {"s = 0; i = 0; repeat (3) { i += 1; if (i == 2) continue; s += 1; } return s * 10 + i;", 23},
    {"s = 0; for (i = 0; i < 100; i += 1) { if (i == 5) break; s += 1; } return s;", 5},
    {"a = 2; switch (a) { case 1: r = 10; break; case 2: r = 20; break; default: r = 30; } return r;", 20},
    {"a = 9; switch (a) { case 1: r = 10; break; default: r = 30; } return r;", 30},
    {"a = 1; r = 0; switch (a) { case 1: r += 1; case 2: r += 2; break; case 3: r += 4; } return r;", 3},
    {"a = 3; r = 5; switch (a) { case 1: r = 1; case 3: } return r;", 5},
    {"a = \"b\"; switch (a) { case \"a\": r = 1; break; case \"b\": r = 2; break; } return r;", 2},
    {"if 1 then r = 1 else r = 2; return r;", 1},
    {"a = 0; if (a) r = 1; else r = 2; return r;", 2},
    {"r = 0; break; continue; return 7;", 7, true},
    {"a[3] = 5; a[1] = 2; return a[3] + a[1] + a[0] + a;", 7},
    {"a[2, 3] = 4; a[0, 1] = 1; return a[2, 3] * 10 + a[0, 1];", 41},
    {"for (i = 0; i < 100; i += 1) b[i] = i * i; s = 0; for (i = 0; i < 100; i += 1) s += b[i]; return s;",
     328350},
    {"var x; x = 4; return x * 2;", 8},
    {"globalvar gv; gv = 3; return global.gv + gv;", 6},
    {"global.q = 2; return global.q;", 2},
};

TEST_P(VMProgram, ControlFlowAndArrays) {
    for (const RealCase& c : kControl) {
        if (!Runs(c, GetParam())) continue;
        EXPECT_DOUBLE_EQ(vmtest::RunReal(c.source, self_), c.expected) << c.source;
    }
}

// Arrays grown element by element through every list the VM writes directly
// (self, self., global., globalvar, var), in rising and falling order, over
// a row's end and with texts: the new elements are placed as the list's
// general store places them.
const RealCase kGrowing[] = {
    {"for (i = 0; i < 40; i += 1) a[i] = i; s = 0; for (i = 0; i < 40; i += 1) s += a[i]; return s;", 780},
    {"for (i = 39; i >= 0; i -= 1) a[i] = i; s = 0; for (i = 0; i < 40; i += 1) s += a[i]; return s;", 780},
    {"for (i = 0; i < 40; i += 1) self.a[i] = i; s = 0; for (i = 0; i < 40; i += 1) s += a[i]; return s;", 780},
    {"for (i = 0; i < 40; i += 1) global.g[i] = i; s = 0; for (i = 0; i < 40; i += 1) s += global.g[i]; return s;",
     780},
    {"globalvar gw; for (i = 0; i < 40; i += 1) gw[i] = i; s = 0; for (i = 0; i < 40; i += 1) s += global.gw[i]; "
     "return s;",
     780},
    {"var v, i, s; for (i = 0; i < 40; i += 1) v[i] = i; s = 0; for (i = 0; i < 40; i += 1) s += v[i]; return s;",
     780},
    {"var i, s; for (i = 0; i < 70000; i += 1) a[i] = i + 1; s = 0; for (i = 0; i < 70000; i += 1) s += a[i]; "
     "return s + a[31999] * 10 + a[32000] * 100 + a[64000] * 1000;",
     2450035000.0 + 320000 + 3200100 + 64001000, true},
    {"var i, s; for (i = 0; i < 40; i += 1) global.g2[i] = i; for (i = 39; i >= 0; i -= 1) global.g2[i] *= 2; "
     "s = 0; for (i = 0; i < 40; i += 1) s += global.g2[i]; return s;",
     1560},
    {"c[10] = 4; return c[10] + c[9] + c[0] + c;", 4},
    {"r[31999] = 1; r[32000] = 2; r[64005] = 3; return r[31999] + r[32000] * 10 + r[64005] * 100 + r[64004];", 321,
     true},
    {"m[1, 2] = 5; m[0, 3] = 6; return m[1, 2] + m[1, 0] + m[1, 1] + m[0, 3] * 10;", 65},
    {"n = 7; n[2] = 1; return n + n[1] + n[2];", 8},
    {"var w; w[3] = 2; return w[3] + w[2] + w;", 2},
};

TEST_P(VMProgram, GrowingArraysThroughEveryDirectList) {
    const std::string kTwentyAb = "abababababababababababababababababababab";
    for (const RealCase& c : kGrowing) {
        if (!Runs(c, GetParam())) continue;
        EXPECT_DOUBLE_EQ(vmtest::RunReal(c.source, self_), c.expected) << c.source;
    }
    EXPECT_EQ(vmtest::RunString("for (i = 0; i < 20; i += 1) t[i] = \"ab\"; s = \"\"; "
                                "for (i = 0; i < 20; i += 1) s += t[i]; return s;",
                                self_),
              kTwentyAb);
    EXPECT_EQ(vmtest::RunString("var i, s; for (i = 0; i < 20; i += 1) u[i] = \"a\"; "
                                "for (i = 0; i < 20; i += 1) u[i] = u[i] + \"b\"; "
                                "s = \"\"; for (i = 0; i < 20; i += 1) s += u[i]; return s;",
                                self_),
              kTwentyAb);
    EXPECT_EQ(vmtest::RunString("var t; t[5] = \"x\"; t[3] = \"y\"; t[3] = t[5] + t[3]; return t[3] + t[5];", self_),
              "xyx");
    EXPECT_EQ(vmtest::RunString("global.t[2] = \"p\"; global.t[4] = global.t[2]; return global.t[4] + global.t[2];",
                                self_),
              "pp");
}

// An element added to a value into a local, and a local stored into an
// element (both one step on the translated loop): into another local than
// the one added to, over a text the local held, with texts stored, with the
// row growing past its room, and a local array's element 0 taking the
// local itself.
TEST_P(VMProgram, ElementSumsIntoLocalsAndLocalsIntoElements) {
    const RealCase kCases[] = {
        {"var i, s, t; for (i = 0; i < 10; i += 1) a[i] = i; s = 5; t = 0; "
         "for (i = 0; i < 10; i += 1) t = s + a[i]; return t;",
         14},
        {"var i, s, t; t = \"old\"; b[0] = 1; b[1] = 2; s = 3; for (i = 0; i < 2; i += 1) t = s + b[i]; return t;", 5},
        {"var i, x, s; for (i = 0; i < 100; i += 1) { x = i * 2; g3[i] = x; } s = 0; "
         "for (i = 0; i < 100; i += 1) s += g3[i]; return s;",
         9900},
        {"var i, x; x = 7; for (i = 0; i < 3; i += 1) global.g4[i] = x; return global.g4[0] + global.g4[2];", 14},
    };
    for (const RealCase& c : kCases) {
        if (!Runs(c, GetParam())) continue;
        EXPECT_DOUBLE_EQ(vmtest::RunReal(c.source, self_), c.expected) << c.source;
    }
    EXPECT_EQ(vmtest::RunString("var i, w; w = \"q\"; for (i = 0; i < 5; i += 1) d[i] = w; w = \"r\"; "
                                "return d[0] + d[4] + w;",
                                self_),
              "qqr");
    EXPECT_EQ(vmtest::RunString("var v, i; v = \"a\"; v[1] = \"b\"; i = 0; v[i] = v; return v + v[1];", self_), "ab");
    EXPECT_EQ(vmtest::RunString("var i, s; for (i = 0; i < 3; i += 1) h[i] = \"x\"; s = \"\"; "
                                "for (i = 0; i < 3; i += 1) s += h[i]; return s;",
                                self_),
              "xxx");
}

// continue inside a switch inside a loop must drop the switched value: a
// loop of many passes would otherwise exhaust the stack.
TEST_P(VMProgram, ContinueInsideSwitchDropsTheSwitchedValue) {
    const char* source =
        "s = 0; for (i = 0; i < 100000; i += 1) { switch (i mod 2) { case 0: continue; default: s += 1; } } return s;";
    EXPECT_DOUBLE_EQ(vmtest::RunReal(source, self_), 50000);
    const char* repeatSource =
        "s = 0; k = 0; repeat (50000) { k += 1; switch (k mod 3) { case 0: continue; } s += 1; } return s * 10 + 0;";
    EXPECT_DOUBLE_EQ(vmtest::RunReal(repeatSource, self_), 333340);
}

// Leaving from inside a switch or repeat drops the held values first: a
// switched text would otherwise never be freed (the sanitizer build's leak
// check fails this test program).  Inside a with, only what lies above the
// environment is dropped.
TEST_P(VMProgram, ReturnAndExitInsideASwitchDropTheSwitchedText) {
    qmtest::AddTestInstance(100002, 7);
    vmtest::AddScript("pick", "switch (argument0) { case \"a\": return 1; } repeat (3) { return 2; } return 3;");
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return pick(\"a\") * 10 + pick(\"b\");", self_), 12);
    vmtest::AddScript("leave", "switch (argument0) { case \"1\": exit; } return 5;");
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return leave(\"1\") + leave(\"2\");", self_), 5);
    vmtest::AddScript("inner", "switch (\"s\") { case \"s\": with (7) { return tag; } } return 0;");
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return inner();", self_), 0);
}

// Under a with, a return or exit frees the switched text below the
// environment too: on the translated loop and on the checking loop (a break
// point anywhere makes the run take it), many runs leave no block behind.
TEST_P(VMProgram, LeavingFromAWithInsideASwitchFreesTheSwitchedText) {
    if (GetParam()) GTEST_SKIP() << "the tree walker holds no values on a stack";
    qmtest::AddTestInstance(100002, 7);
    qmtest::AddTestInstance(100003, 7);
    qmtest::AddTestInstance(100004, 7);
    vmtest::AddScript("inner", "switch (argument0) { case \"s\": with (7) { return 5; } } return 0;");
    vmtest::AddScript("quit", "var v; v = \"t\"; switch (v + argument0) { case \"ts\": with (7) { exit; } } return 0;");
    const char* program = "return inner(\"s\") + quit(\"s\");";
    for (bool watching : {false, true}) {
        if (watching) VM_AddBreakpoint("no such unit", 1);
        EXPECT_DOUBLE_EQ(vmtest::RunReal(program, self_), 5);  // the first run makes what stays
        uint32_t blocks = MemoryManager::BlockCount();
        for (int k = 0; k < 20; ++k) vmtest::RunReal(program, self_);
        EXPECT_EQ(MemoryManager::BlockCount(), blocks) << (watching ? "checking loop" : "translated loop");
        VM_ClearBreakpoints();
    }
}

TEST_P(VMProgram, ExitLeavesTheResultUntouched) {
    if (GetParam()) GTEST_SKIP() << "the tree walker's result is the last value assigned";
    qmtest::AddTestInstance(100002, 7);
    // exit at depth 0 inside a with and inside a switch: the stack holds
    // environment words or the switched value, never a result.
    EXPECT_DOUBLE_EQ(vmtest::RunReal("with (7) { exit; } return 1;", self_), -999);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("a = \"x\"; switch (a) { case \"x\": exit; } return 1;", self_), -999);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("a = 1; exit; return 1;", self_), -999);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("a = 1;", self_), -999);
}

TEST_P(VMProgram, ScriptsWithArgumentsAndRecursion) {
    vmtest::AddScript("fib", "if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2);");
    vmtest::AddScript("args", "return argument0 * 100 + argument1 * 10 + argument2 + argument_count * 1000;");
    vmtest::AddScript("noreturn", "x = argument0;");
    vmtest::AddScript("early", "exit; return 5;");
    vmtest::AddScript("concat3", "return argument0 + argument1 + argument2;");
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return fib(15);", self_), 610);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return args(1, 2);", self_), 2120);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return args(1, 2) + argument_count;", self_), 2120);
    // On the tree walker a script's last assignment is its value.
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return noreturn(4);", self_), GetParam() ? 4 : 0);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return x;", self_), 4);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return noreturn(4) + x;", self_), GetParam() ? 8 : 4);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return early() + 1;", self_), 1);
    EXPECT_EQ(vmtest::RunString("return concat3(\"a\", \"b\", \"c\");", self_), "abc");
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return test_sum(1, 2, 3, 4);", self_), 10);
}

// Each frame's locals are its own, whether it writes them before its calls,
// only after them, as array elements, or not at all between frames that do.
TEST_P(VMProgram, EveryFrameKeepsItsOwnLocals) {
    vmtest::AddScript("after", "if (argument0 <= 0) return 0; var r, m; r = after(argument0 - 1); m = argument0; "
                               "return r * 10 + m;");
    vmtest::AddScript("before", "var m; m = argument0; if (m > 0) m += 10 * before(m - 1); return m;");
    vmtest::AddScript("rows", "var a; a[1, argument0] = argument0; if (argument0 > 0) a[0, 0] = rows(argument0 - 1); "
                              "return a[1, argument0] + 10 * a[0, 0];");
    vmtest::AddScript("plain", "return before(argument0) + after(argument0);");
    vmtest::AddScript("keeps", "var m; m = 7; return plain(2) * 10 + m;");
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return after(3);", self_), 123);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return before(3);", self_), 3 + 10 * (2 + 10 * (1 + 10 * 0)));
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return rows(3);", self_), 123);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("var m; m = 5; return keeps() * 10 + m;", self_),
                     ((12 + 12) * 10 + 7) * 10 + 5);
}

// Deep recursion grows the stack block (every frame's position must survive
// the move) well past its first size.
TEST_P(VMProgram, DeepRecursionGrowsTheStack) {
    vmtest::AddScript("depth", "if (argument0 <= 0) return \"end\"; var s; s = depth(argument0 - 1); return s;");
    EXPECT_EQ(vmtest::RunString("return depth(400);", self_), "end");
    EXPECT_EQ(vmtest::RunString("return depth(3);", self_), "end");
}

TEST_P(VMProgram, ScriptArgumentsAreRestoredAfterTheCall) {
    vmtest::AddScript("inner", "return argument0 + argument1;");
    vmtest::AddScript("outer", "a = inner(10, 20); return a + argument0 + argument1 + argument2;");
    EXPECT_DOUBLE_EQ(vmtest::RunReal("return outer(1, 2);", self_), 33);
}

// A call moves its arguments in either before or after saving the caller's
// slots, by how far the saved slots reach into the stacked arguments: every
// pairing of caller and callee argument counts, with texts, gives the callee
// its arguments and the caller its own back.
std::string ArgumentList(int count, char first) {
    std::string list;
    for (int i = 0; i < count; ++i) list += std::string(i > 0 ? ", " : "") + "\"" + char(first + i) + "\"";
    return list;
}

std::string JoinArguments(int count) {
    std::string sum = "\"\"";
    for (int i = 0; i < count; ++i) sum += " + argument" + std::to_string(i);
    return sum;
}

TEST_P(VMProgram, ArgumentsMoveInWhateverTheCallerHolds) {
    for (int inner : {1, 2, 8, 15, 16}) {
        std::string innerName = "join" + std::to_string(inner);
        vmtest::AddScript(innerName.c_str(), ("return " + JoinArguments(inner) + ";").c_str());
        for (int outer : {0, 1, 8, 15, 16}) {
            std::string outerName = "outer" + std::to_string(inner) + "_" + std::to_string(outer);
            std::string body = "s = " + innerName + "(" + ArgumentList(inner, 'A') + "); return s + \"|\" + " +
                               JoinArguments(outer) + ";";
            vmtest::AddScript(outerName.c_str(), body.c_str());
            std::string expected;
            for (int i = 0; i < inner; ++i) expected += char('A' + i);
            expected += "|";
            for (int i = 0; i < outer; ++i) expected += char('a' + i);
            EXPECT_EQ(vmtest::RunString(("return " + outerName + "(" + ArgumentList(outer, 'a') + ");").c_str(), self_),
                      expected)
                << inner << " arguments called with " << outer;
        }
    }
}

TEST_P(VMProgram, LocalsBelongToTheirScript) {
    vmtest::AddScript("setlocal", "var v; v = 99; return v;");
    EXPECT_DOUBLE_EQ(vmtest::RunReal("var v; v = 1; w = setlocal(); return v * 1000 + w;", self_), 1099);
}

// An element read or written again after a call reaches the caller's own
// array, though the script between held an array of the same name, and one
// read before a variable exists is not remembered as missing.
TEST_P(VMProgram, ElementsAfterACallAreTheCallersOwn) {
    vmtest::AddScript("fillv", "var v, i; for (i = 1; i < 4; i += 1) v[i] = 100 * i; return v[2];");
    vmtest::AddScript("filla", "a[3] = 7; return a[3];");
    EXPECT_DOUBLE_EQ(vmtest::RunReal("var v, i, s; s = 0; for (i = 1; i < 4; i += 1) { v[i] = i; s += fillv() + v[i]; }"
                                     " return s + v[2] * 10000;",
                                     self_),
                     20000 + 600 + 6);
    EXPECT_DOUBLE_EQ(vmtest::RunReal("var s, i; s = 0; for (i = 0; i < 3; i += 1) { if (i == 1) filla(); "
                                     "s = s * 10 + a[3]; a[3] += 1; } return s;",
                                     self_),
                     78);
}

INSTANTIATE_TEST_SUITE_P(Executors, VMProgram, testing::Bool(),
                         [](const auto& info) { return info.param ? "TreeWalker" : "VM"; });

}  // namespace
