/*
 * Checks the seeded random generator and the integer helpers that reproduce x86 results. The
 * generator's state is global: seeding fills a 16-word state and resets its index, each draw
 * advances it, and GetState and SetState take and restore a snapshot, so each test seeds before it
 * draws. kStartState is taken during static initialisation, before any test draws, to show the
 * state the program starts with. The int_math tests fix wrapping, non-trapping division, masked
 * shift counts and out-of-range float conversion, cases that plain C++ leaves undefined or
 * implementation-defined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "foundation/int_math.h"
#include "foundation/random.h"

namespace {

// Taken before any test draws: the state the program starts with.
const RandomState kStartState = Random_GetState();

// The first words after seeding and the first five draws, computed
// independently (a short script following the seeding rule and the WELL512a
// recurrence).
struct SeedCase {
    uint32_t seed;
    uint32_t words[3];
    uint32_t draws[5];
};
const SeedCase kSeedCases[] = {
    {0, {38, 162, 567}, {0x27c5f82d, 0x15b1730f, 0xb48c6b74, 0x6de81c14, 0xa6e448cd}},
    {1, {41, 172, 600}, {0xe8f5586d, 0x7b746b10, 0xd449196b, 0x288df6ae, 0x5024dbf4}},
    {12345, {7584, 24804, 15502}, {0xd240f5c2, 0x6fb53c88, 0xe7913336, 0x41100c7c, 0xf628d27b}},
    {0xFFFFFFFF, {35, 152, 534}, {0x231cf9d9, 0x6cd802e6, 0x08b06007, 0x96e8d832, 0x153056e3}},
    // Only the low 15 bits after the shift count: these seeds fill alike.
    {0x7FFFFFFF, {35, 152, 534}, {0x231cf9d9, 0x6cd802e6, 0x08b06007, 0x96e8d832, 0x153056e3}},
};

}  // namespace

TEST(Random, SeedingFillsTheStateAndDrawsAreFixed) {
    for (const SeedCase& c : kSeedCases) {
        // SetSeed returns the seed it was given, and the index starts again at 0.
        EXPECT_EQ(Random_SetSeed(c.seed), c.seed);
        RandomState state = Random_GetState();
        EXPECT_EQ(state.index, 0u);
        EXPECT_EQ(state.seed, c.seed);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(state.words[i], c.words[i]) << c.seed << " word " << i;
        for (uint32_t expected : c.draws) EXPECT_EQ(Random_Next(), expected) << "seed " << c.seed;
    }
}

TEST(Random, ProgramStartsSeededWithZero) {
    EXPECT_EQ(kStartState.seed, 0u);
    EXPECT_EQ(kStartState.index, 0u);
    Random_SetSeed(0);
    RandomState seeded = Random_GetState();
    // All 16 words match, so the starting state is exactly what Random_SetSeed(0) makes.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(kStartState.words[i], seeded.words[i]);
}

TEST(Random, SeedReadsBackUnsigned) {
    Random_SetSeed(static_cast<uint32_t>(-1));
    // The seed reads back as 4294967295, unsigned, not as -1.
    EXPECT_EQ(Random_GetSeed(), 4294967295u);
}

TEST(Random, RealAndIntStayInRange) {
    Random_SetSeed(7);
    for (int i = 0; i < 2000; ++i) {
        double r = Random_Real(1.0);
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
        EXPECT_LT(Random_Int(10), 10u);
        // A negative n uses its magnitude: -3 gives results below 3.
        EXPECT_LT(Random_Int(-3), 3u);  // modulo |n|
        EXPECT_EQ(Random_Next31() & 0x80000000u, 0u);
    }
    EXPECT_EQ(Random_Int(0), 0u);  // outside the domain, but harmless
    // INT32_MIN has magnitude 2^31, so the result stays below 0x80000000.
    EXPECT_LT(Random_Int(INT32_MIN), 0x80000000u);
}

TEST(Random, RealAndIntAreTheNextWordScaled) {
    Random_SetSeed(0);
    // Each call takes one word: after seeding with 0 the first draw in the table feeds Random_Real
    // and the second feeds Random_Int.
    EXPECT_DOUBLE_EQ(Random_Real(10.0), 0x27c5f82d * 2.3283064365386963e-10 * 10.0);
    EXPECT_EQ(Random_Int(1000), 0x15b1730fu % 1000u);
}

TEST(Random, StateSavesAndRestores) {
    Random_SetSeed(99);
    Random_Next();
    RandomState saved = Random_GetState();
    uint32_t a = Random_Next();
    uint32_t b = Random_Next();
    Random_SetState(saved);
    // Restoring the snapshot replays the same draws in the same order.
    EXPECT_EQ(Random_Next(), a);
    EXPECT_EQ(Random_Next(), b);
}

// ---- x86 integer results (int_math.h) -------------------------------------------
// The seeding above relies on 32-bit wrapping; the VM relies on all of these.
TEST(IntMath, WrappingArithmetic32) {
    using namespace int_math;
    struct Case {
        int32_t a, b, add, sub, mul;
    };
    // Rows cross INT32_MAX and INT32_MIN in both directions; 0x10000 squared is 2^32, which wraps
    // to 0.
    const Case cases[] = {
        {INT32_MAX, 1, INT32_MIN, INT32_MAX - 1, INT32_MAX},
        {INT32_MIN, -1, INT32_MAX, INT32_MIN + 1, INT32_MIN},
        {0x10000, 0x10000, 0x20000, 0, 0},
        {-3, 7, 4, -10, -21},
        {214013, 2531011, 2745024, -2316998, 0x1E00EFB7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddWrap32(c.a, c.b), c.add) << c.a << " + " << c.b;
        EXPECT_EQ(SubWrap32(c.a, c.b), c.sub) << c.a << " - " << c.b;
        EXPECT_EQ(MulWrap32(c.a, c.b), c.mul) << c.a << " * " << c.b;
    }
    // +2^31 does not fit in 32 bits, so negating INT32_MIN gives INT32_MIN again.
    EXPECT_EQ(NegWrap32(INT32_MIN), INT32_MIN);
    EXPECT_EQ(AddWrap64(INT64_MAX, 1), INT64_MIN);
    EXPECT_EQ(MulWrap64(INT64_MIN, -1), INT64_MIN);
    // 0x1FFFFFFFF has all 32 low bits set, which read as int32 is -1.
    EXPECT_EQ(Low32(int64_t{0x1FFFFFFFF}), -1);
}

TEST(IntMath, DivisionNeverTraps) {
    using namespace int_math;
    struct Case {
        int32_t a, b, quotient, remainder;
    };
    // Quotients truncate toward zero and remainders take the dividend's sign; INT32_MIN / -1 gives
    // INT32_MIN with remainder 0 instead of trapping.
    const Case cases[] = {
        {7, 2, 3, 1},  {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1},
        {INT32_MIN, -1, INT32_MIN, 0},  {INT32_MIN, 1, INT32_MIN, 0},
        {5, 0, 0, 0},  // callers report division by zero first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Div32(c.a, c.b), c.quotient) << c.a << " / " << c.b;
        EXPECT_EQ(Rem32(c.a, c.b), c.remainder) << c.a << " % " << c.b;
    }
    EXPECT_EQ(Div64(INT64_MIN, -1), INT64_MIN);
    EXPECT_EQ(Rem64(INT64_MIN, -1), 0);
}

TEST(IntMath, ShiftsMaskTheCountAsX86Does) {
    using namespace int_math;
    struct Case {
        int32_t a;
        int64_t count;
        int32_t shl, sar;
        uint32_t shr;
    };
    // 32-bit counts are masked to their low 5 bits: 33 acts as 1 and -1 as 31. The logical shift
    // fills with zeros: -8 >>> 1 is 0x7FFFFFFC.
    const Case cases[] = {
        {1, 0, 1, 1, 1u},
        {1, 31, INT32_MIN, 0, 0u},
        {1, 32, 1, 1, 1u},  // masked to 0
        {1, 33, 2, 0, 0u},
        {-8, 1, -16, -4, 0x7FFFFFFCu},
        {-1, 31, INT32_MIN, -1, 1u},
        {-1, -1, INT32_MIN, -1, 1u},  // -1 masks to 31
        {0x40000000, 1, INT32_MIN, 0x20000000, 0x20000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shl32(c.a, c.count), c.shl) << c.a << " << " << c.count;
        EXPECT_EQ(Sar32(c.a, c.count), c.sar) << c.a << " >> " << c.count;
        EXPECT_EQ(Shr32(static_cast<uint32_t>(c.a), c.count), c.shr) << c.a << " >>> " << c.count;
    }
    // 64-bit counts are masked to 6 bits: 64 acts as 0 and 127 as 63.
    EXPECT_EQ(Shl64(1, 64), 1);
    EXPECT_EQ(Shl64(1, 63), INT64_MIN);
    EXPECT_EQ(Sar64(INT64_MIN, 63), -1);
    EXPECT_EQ(Shr64(~0ull, 127), 1u);
}

TEST(IntMath, FloatToIntegerGivesTheIndefiniteValueOutOfRange) {
    using namespace int_math;
    const double nan = std::nan("");
    struct Case {
        double v;
        int32_t trunc32, round32;
    };
    // Trunc cuts toward zero; Round goes to the nearest value and breaks ties to even (2.5 gives
    // 2, 3.5 gives 4). -2147483648.9 truncates to INT32_MIN, which is in range, but rounds to
    // -2147483649, which is not, so both give INT32_MIN.
    const Case cases[] = {
        {2.5, 2, 2},           {3.5, 3, 4},           {-2.5, -2, -2},          {-0.7, 0, -1},
        {2147483647.4, INT32_MAX, INT32_MAX},         {2147483648.0, INT32_MIN, INT32_MIN},
        {-2147483648.9, INT32_MIN, INT32_MIN},        {-2147483649.0, INT32_MIN, INT32_MIN},
        {1e300, INT32_MIN, INT32_MIN},                {nan, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncToInt32(c.v), c.trunc32) << c.v;
        EXPECT_EQ(RoundToInt32(c.v), c.round32) << c.v;
    }
    EXPECT_EQ(TruncToInt64(-1e19), INT64_MIN);
    // 2^63 is one past INT64_MAX and gives the out-of-range INT64_MIN, while -2^63 is INT64_MIN
    // itself.
    EXPECT_EQ(TruncToInt64(9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(TruncToInt64(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(TruncToInt64(1e18), 1000000000000000000);
    EXPECT_EQ(RoundToInt64(0.5), 0);
    EXPECT_EQ(RoundToInt64(nan), INT64_MIN);
    // 4294967297 is 2^32 + 1, so its low 32 bits are 1.
    EXPECT_EQ(Low32(TruncToInt64(4294967297.0)), 1);  // the low 32 bits of trunc64
}
