#include <gtest/gtest.h>

#include <cstdint>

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
    for (int i = 0; i < 16; ++i) EXPECT_EQ(kStartState.words[i], seeded.words[i]);
}

TEST(Random, SeedReadsBackUnsigned) {
    Random_SetSeed(static_cast<uint32_t>(-1));
    EXPECT_EQ(Random_GetSeed(), 4294967295u);
}

TEST(Random, RealAndIntStayInRange) {
    Random_SetSeed(7);
    for (int i = 0; i < 2000; ++i) {
        double r = Random_Real(1.0);
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
        EXPECT_LT(Random_Int(10), 10u);
        EXPECT_LT(Random_Int(-3), 3u);  // modulo |n|
        EXPECT_EQ(Random_Next31() & 0x80000000u, 0u);
    }
    EXPECT_EQ(Random_Int(0), 0u);  // outside the domain, but harmless
    EXPECT_LT(Random_Int(INT32_MIN), 0x80000000u);
}

TEST(Random, RealAndIntAreTheNextWordScaled) {
    Random_SetSeed(0);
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
    EXPECT_EQ(Random_Next(), a);
    EXPECT_EQ(Random_Next(), b);
}
