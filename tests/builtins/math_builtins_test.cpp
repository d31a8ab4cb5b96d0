// The maths built-ins, called through the function table by name as the VM
// calls them: rounding, elementary and trigonometric functions, the random
// functions on a fixed seed, the variadic functions, points and vectors, and
// the errors they report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "builtins/function_math.h"
#include "foundation/random.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "script/vm_ops.h"
#include "support/builtin_call.h"

namespace {

using Arg = qmtest::BuiltinArg;
using Result = qmtest::BuiltinResult;

// Enters the built-ins on the first call; how many InitMathFunctions entered.
int32_t EnterOnce() {
    // The static local is initialised only on the first call, so InitMathFunctions is entered once
    // per test binary and every later call returns the cached count without adding duplicate names
    // to the function table.
    static const int32_t entered = qmtest::EnterBuiltins(InitMathFunctions);
    return entered;
}

// Returns the whole result (its kind, text and real), for tests that need to see whether a
// built-in gave back a string or a number.
Result Call(const char* name, std::initializer_list<Arg> list = {}) {
    EnterOnce();
    return qmtest::CallBuiltin(name, list);
}

// Goes through the same lookup by name as Call, but hands back only the real part, for tests that
// check numbers alone.
double Real(const char* name, std::initializer_list<Arg> list = {}) {
    EnterOnce();
    return qmtest::CallBuiltinReal(name, list);
}

// One row of a table test: a built-in name, up to six real arguments and the exact result
// expected.
struct RealCase {
    const char* name;
    std::vector<double> args;
    double expected;
};

// Calls with reals only, from a table row.
double CallReals(const RealCase& c) {
    // An initializer_list cannot be built from a vector's length at run time, so each argument
    // count has its own call. The widest rows here, point_distance_3d and
    // dot_product_3d_normalised, take six arguments, which the default branch covers.
    switch (c.args.size()) {
        case 0: return Real(c.name);
        case 1: return Real(c.name, {c.args[0]});
        case 2: return Real(c.name, {c.args[0], c.args[1]});
        case 3: return Real(c.name, {c.args[0], c.args[1], c.args[2]});
        case 4: return Real(c.name, {c.args[0], c.args[1], c.args[2], c.args[3]});
        case 5: return Real(c.name, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]});
        default: return Real(c.name, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5]});
    }
}

void ExpectTable(const std::vector<RealCase>& cases) {
    for (const RealCase& c : cases) {
        std::string args;
        for (double a : c.args) args += std::to_string(a) + " ";
        EXPECT_EQ(CallReals(c), c.expected) << c.name << "(" << args << ")";
    }
}

class MathBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        EnterOnce();
        // Each test starts with no recorded error, so Error_Occurred reflects only the calls that
        // test makes; TearDown resets the report and puts the options back.
        Error_SetOptions(false, false);
        Error_Report_Reset();
        // Tests reseed the generator. Restoring this state in TearDown keeps one test's seed from
        // changing the draws of tests that run after it.
        saved_random_ = Random_GetState();
    }
    void TearDown() override {
        Error_Report_Reset();
        Error_SetOptions(true, false);
        Random_SetState(saved_random_);
    }
    // The last error shown holds message (and one was shown).
    static void ExpectError(const char* message) {
        EXPECT_TRUE(Error_Occurred());
        // Only a substring match is required, so surrounding text in the report does not matter.
        // On failure the full message is printed.
        EXPECT_NE(std::string(Error_Last()).find(message), std::string::npos) << Error_Last();
        // Clears the report so a later ExpectError in the same test can only match the next error.
        Error_Report_Reset();
    }
    RandomState saved_random_{};
};

TEST_F(MathBuiltins, EntersTheWholeFamily) {
    // Because of the static in EnterOnce, this is the count from the first entry, whichever test
    // happens to run first.
    EXPECT_EQ(EnterOnce(), 75);  // 51 maths and 24 string built-ins
}

TEST_F(MathBuiltins, RoundingHalvesToEvenAndTruncatesInto32Bits) {
    ExpectTable({
        {"round", {2.5}, 2},     {"round", {3.5}, 4},     {"round", {-2.5}, -2},  {"round", {0.5}, 0},
        {"round", {1.5}, 2},     {"round", {-0.6}, -1},   {"floor", {-0.5}, -1},  {"floor", {2.7}, 2},
        {"ceil", {-0.5}, 0},     {"ceil", {1.2}, 2},      {"frac", {-1.25}, -0.25}, {"frac", {3.75}, 0.75},
        {"sign", {-3}, -1},      {"sign", {0}, 0},        {"sign", {2}, 1},       {"sign", {NAN}, -1},
        // Beyond the 32-bit range the conversion gives the processor's "indefinite" integer.
        {"round", {1e10}, -2147483648.0}, {"floor", {-1e10}, -2147483648.0},
    });
    // std::ceil(-0.5) would give -0.0. Here the result is positive zero, in line with the result
    // passing through a 32-bit integer, as the out-of-range rows above show.
    EXPECT_FALSE(std::signbit(Real("ceil", {-0.5})));
    // As a double, 0.1f is 0.100000001490116…, not 0.1, so exact equality shows the value went
    // through single precision.
    EXPECT_EQ(Real("abs", {-0.1}), static_cast<double>(0.1f));  // single precision
}

TEST_F(MathBuiltins, ElementaryFunctions) {
    ExpectTable({
        {"sqr", {-3}, 9},          {"sqrt", {16}, 4},        {"exp", {0}, 1},        {"ln", {1}, 0},
        {"log2", {8}, 3},          {"log10", {1000}, 3},     {"logn", {8, 2}, 3},    {"power", {2, 10}, 1024},
        {"degtorad", {180}, 3.1415927410125732},            {"radtodeg", {3.1415927410125732}, 180},
        {"clamp", {5, 10, 0}, 0},  {"clamp", {-3, 0, 10}, 0}, {"clamp", {5, 0, 10}, 5},
        {"lerp", {0, 10, 0.25}, 2.5}, {"lerp", {4, 2, 2}, 0},
    });
    EXPECT_TRUE(std::isnan(Real("sqrt", {-1})));
    EXPECT_TRUE(std::isinf(Real("ln", {0})));
    // The NaN from sqrt(-1) and the infinity from ln(0) are returned as they are, with nothing
    // recorded in the error report.
    EXPECT_FALSE(Error_Occurred());  // IEEE results, never an error
}

TEST_F(MathBuiltins, TrigonometryIsSinglePrecisionAndSnapsTinyResults) {
    ExpectTable({
        {"sin", {3.14159265}, 0},  {"cos", {0}, 1},  {"tan", {0}, 0},
        {"sin", {1.5707963267948966}, 1},
        {"arcsin", {1}, static_cast<float>(std::asin(1.0))},
        {"arccos", {1}, 0},
        {"arctan", {1}, static_cast<float>(std::atan(1.0))},
        {"arctan2", {1, 1}, static_cast<float>(std::atan2(1.0, 1.0))},
        {"arctan2", {0, -1}, static_cast<float>(std::atan2(0.0, -1.0))},
    });
    // cos(1) is far from 0 and 1, so it shows the plain float-rounded result where no snapping
    // applies.
    EXPECT_EQ(Real("cos", {1}), static_cast<double>(static_cast<float>(std::cos(1.0))));
}

TEST_F(MathBuiltins, InverseTrigOutsideItsDomainReportsAnError) {
    // Outside [-1, 1], and for NaN, the result is 0 rather than NaN, and an error is reported.
    EXPECT_EQ(Real("arcsin", {2}), 0.0);
    ExpectError("Error in function arcsin().");
    EXPECT_EQ(Real("arccos", {-1.5}), 0.0);
    ExpectError("Error in function arccos().");
    EXPECT_EQ(Real("arcsin", {NAN}), 0.0);
    ExpectError("Error in function arcsin().");
}

TEST_F(MathBuiltins, MinMaxMeanMedianWithMixedArgumentCounts) {
    ExpectTable({
        {"min", {}, 0},            {"min", {5}, 5},         {"min", {3, 1, 2}, 1},  {"min", {2, 1, 1}, 1},
        {"max", {}, 0},            {"max", {3, 1, 2}, 3},   {"max", {-1, -7}, -1},
        {"min3", {4, 9, 2}, 2},    {"max3", {4, 9, 2}, 9},
        {"mean", {}, 0},           {"mean", {1, 2, 3, 4}, 2.5}, {"mean", {7}, 7},
        {"median", {}, 0},         {"median", {3, 1, 2}, 2}, {"median", {4, 1, 3, 2}, 3},
        {"median", {5, 5, 1}, 5},  {"median", {-2}, -2},
        // Values above 2^31 - 1 order like any other.
        {"median", {3e9, 1}, 3e9}, {"median", {5e9, 4e9, 1}, 4e9},
    });
    EXPECT_FALSE(Error_Occurred());
}

TEST_F(MathBuiltins, MinAndMaxRefuseStrings) {
    EXPECT_EQ(Real("min", {3, "a"}), 0.0);
    ExpectError("Error min(): illegal argument; strings not permitted");
    EXPECT_EQ(Real("max", {"a"}), 0.0);
    ExpectError("Error max(): illegal argument; strings not permitted");
    EXPECT_EQ(Real("max3", {1, 2, "3"}), 0.0);
    // max3 reports its string error under the name max().
    ExpectError("Error max(): illegal argument; strings not permitted");
}

TEST_F(MathBuiltins, ChooseCopiesOneArgumentWhole) {
    EXPECT_EQ(Real("choose"), 0.0);
    Result one = Call("choose", {"only"});
    EXPECT_EQ(one.kind, VALUE_STRING);
    EXPECT_EQ(one.text, "only");
    // Over a fixed seed every argument comes up, each with its kind.
    Random_SetSeed(1234);
    bool seen[3] = {};
    for (int i = 0; i < 60; ++i) {
        Result r = Call("choose", {"a", 2, "c"});
        // Index 0 is "a", 2 is "c" and 1 is the real 2. A string other than "a" lands in slot 2,
        // and the check below rejects anything unexpected.
        if (r.kind == VALUE_STRING) seen[r.text == "a" ? 0 : 2] = true;
        if (r.kind == VALUE_REAL && r.real == 2) seen[1] = true;
        EXPECT_TRUE(r.kind == VALUE_STRING ? (r.text == "a" || r.text == "c") : r.real == 2);
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST_F(MathBuiltins, RandomSequencesRepeatForTheSameSeed) {
    auto draw = [] {
        std::vector<double> values;
        // Reseeding inside the lambda makes both calls to draw start from the same generator
        // state.
        Real("random_set_seed", {99});
        values.push_back(Real("random", {10}));
        values.push_back(Real("irandom", {100}));
        values.push_back(Real("random_range", {-5, 5}));
        values.push_back(Real("irandom_range", {10, 20}));
        return values;
    };
    std::vector<double> first = draw();
    EXPECT_EQ(first, draw());
    EXPECT_EQ(Real("random_get_seed"), 99);
    Real("random_set_seed", {-1});
    // The seed is kept as an unsigned 32-bit value, so -1 reads back as 2^32 - 1.
    EXPECT_EQ(Real("random_get_seed"), 4294967295.0);
    double seed = Real("randomize");
    // randomize returns the seed as a signed 32-bit number. Casting through int32_t and then
    // uint32_t recovers the stored value; for example, a returned -1 maps to 4294967295.
    EXPECT_EQ(static_cast<uint32_t>(static_cast<int32_t>(seed)), Random_GetSeed());
}

TEST_F(MathBuiltins, IRandomDrawsLowHalfFirst) {
    Random_SetSeed(42);
    uint64_t low = Random_Next();
    uint64_t high = Random_Next();
    // The first 32-bit draw forms the low half and the second the high half. Clearing bit 63 makes
    // the value non-negative, and the remainder by n + 1 then gives a result from 0 to n
    // inclusive.
    int64_t value = static_cast<int64_t>(((high << 32) | low) & 0x7FFFFFFFFFFFFFFFull);
    Random_SetSeed(42);
    EXPECT_EQ(Real("irandom", {1000000}), static_cast<double>(value % 1000001));
}

TEST_F(MathBuiltins, RandomRangesAndEdges) {
    Random_SetSeed(7);
    bool hit[6] = {};
    for (int i = 0; i < 300; ++i) {
        double r = Real("random", {10});
        EXPECT_TRUE(r >= 0 && r < 10) << r;
        double n = Real("irandom", {5});
        // ASSERT rather than EXPECT, because the next line uses n to index the six-entry hit
        // array.
        ASSERT_TRUE(n >= 0 && n <= 5 && n == std::floor(n)) << n;
        hit[static_cast<int>(n)] = true;
        double span = Real("irandom_range", {1.5, 3.5});
        // irandom_range(1.5, 3.5) yields only whole numbers from 1 to 3.
        EXPECT_TRUE(span == 1 || span == 2 || span == 3) << span;
        double reversed = Real("irandom_range", {3, 1});
        EXPECT_TRUE(reversed >= 1 && reversed <= 3) << reversed;
        double range = Real("random_range", {5, 1});
        EXPECT_TRUE(range >= 1 && range < 5) << range;
        double negative = Real("irandom", {-3});  // remainder by -2: 0 or 1
        EXPECT_TRUE(negative == 0 || negative == 1) << negative;
    }
    for (bool h : hit) EXPECT_TRUE(h);
    EXPECT_EQ(Real("irandom", {0}), 0);
    EXPECT_EQ(Real("irandom_range", {5, 5}), 5);
    EXPECT_EQ(Real("random_range", {2, 2}), 2);
    // A range of nothing (trunc(n) = -1) would divide by zero: it gives its start.
    EXPECT_EQ(Real("irandom", {-1}), 0);
    EXPECT_EQ(Real("irandom", {-1.5}), 0);
}

TEST_F(MathBuiltins, PointsAndVectors) {
    ExpectTable({
        {"point_direction", {0, 0, 10, 0}, 0},    {"point_direction", {0, 0, 0, -10}, 90},
        {"point_direction", {0, 0, -10, 0}, 180}, {"point_direction", {0, 0, 0, 10}, 270},
        {"point_direction", {0, 0, 0, 0}, 0},     {"point_direction", {0, 0, 1, -1}, 45},
        {"point_direction", {5, 5, 4, 6}, 225},
        {"point_distance", {0, 0, 3, 4}, 5},      {"point_distance", {1, 1, 1, 1}, 0},
        {"point_distance", {0, 0, 0.1, 0}, static_cast<float>(0.1)},
        {"point_distance_3d", {0, 0, 0, 2, 3, 6}, 7},
        {"dot_product", {1, 2, 3, 4}, 11},        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"dot_product_normalised", {1, 0, 0, 1}, 0}, {"dot_product_normalised", {2, 0, 5, 0}, 1},
        {"dot_product_3d_normalised", {0, 0, 3, 0, 0, -2}, -1},
        {"lengthdir_x", {10, 90}, 0},  {"lengthdir_y", {10, 90}, -10},
        {"lengthdir_x", {10, 0}, 10},  {"lengthdir_y", {10, 0}, 0},
        {"lengthdir_x", {10, 180}, -10}, {"lengthdir_y", {4, 270}, 4},
    });
    double diagonal = Real("lengthdir_x", {10, 45});
    EXPECT_NEAR(diagonal, 7.0710678, 1e-6);
    EXPECT_EQ(diagonal, static_cast<double>(static_cast<float>(diagonal)));  // a float result
    // Normalising a zero-length vector divides 0 by 0, so the result is NaN.
    EXPECT_TRUE(std::isnan(Real("dot_product_normalised", {0, 0, 1, 1})));
}

TEST_F(MathBuiltins, TypeTests) {
    EXPECT_EQ(Real("is_real", {1}), 1);
    EXPECT_EQ(Real("is_real", {"1"}), 0);
    EXPECT_EQ(Real("is_string", {"1"}), 1);
    EXPECT_EQ(Real("is_string", {1}), 0);
}

TEST_F(MathBuiltins, EpsilonAcceptsOnlyZeroToBelowOne) {
    // The epsilon is shared VM state, so it is saved here and restored at the end for later tests.
    double saved = VM_GetEpsilon();
    EXPECT_EQ(Real("math_set_epsilon", {0.25}), 0);
    EXPECT_EQ(VM_GetEpsilon(), 0.25);
    Real("math_set_epsilon", {"0.5"});  // a string does nothing
    EXPECT_EQ(VM_GetEpsilon(), 0.25);
    EXPECT_FALSE(Error_Occurred());
    Real("math_set_epsilon", {1});
    EXPECT_EQ(VM_GetEpsilon(), 0.25);
    // A value of 1 or more is a fatal error and leaves the epsilon unchanged.
    EXPECT_TRUE(Error_Fatal());
    EXPECT_EQ(std::string(Error_Last()).rfind("FATAL ", 0), 0u) << Error_Last();
    // Also clears the report, so the -0.1 case below is checked against its own error.
    ExpectError("math_set_epsilon :: value should be between 0 and 1");
    Real("math_set_epsilon", {-0.1});
    ExpectError("math_set_epsilon :: value should be between 0 and 1");
    EXPECT_EQ(VM_GetEpsilon(), 0.25);
    VM_SetEpsilon(saved);
}

}  // namespace
