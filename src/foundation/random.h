#pragma once
// The program's random generator: WELL512a (Panneton, L'Ecuyer
// and Matsumoto) over 16 words of 32 bits.  One generator for the whole
// program, main thread only; it is seeded with 0 at program start.
#include <cstdint>

// Seeds the generator: stores the seed (read back by Random_GetSeed), then
// x = seed and, for each of the 16 state words in order,
// x = ((x * 214013 + 2531011) >> 16) AND 0x7FFF in 32-bit wrapping arithmetic,
// the word = x; the index becomes 0.  Returns the seed.
uint32_t Random_SetSeed(uint32_t seed);

// The seed most recently given to Random_SetSeed (0 at start).
uint32_t Random_GetSeed();

// One WELL512a step: the new 32-bit word.
uint32_t Random_Next();

// Random_Next AND 0x7FFFFFFF (the 31-bit variant; no caller yet).
uint32_t Random_Next31();

// Random_Next as unsigned * 2^-32 * x: uniform in [0, x) for x > 0.
double Random_Real(double x);

// Random_Next (unsigned) modulo |n|: 0 .. |n| - 1.  n = 0 lies outside the
// domain (every caller passes a positive count); it gives 0 rather than a
// division by zero.  n = INT32_MIN is taken as 2^31.
uint32_t Random_Int(int32_t n);

// The generator's state, for tests and for code that must save and restore it.
struct RandomState {
    uint32_t words[16];
    uint32_t index;  // 0..15, the current word
    uint32_t seed;   // the last seed given
};
RandomState Random_GetState();
void Random_SetState(const RandomState& state);
