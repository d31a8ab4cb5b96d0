/*
 * Holds one program-wide generator state, built at compile time for seed 0, and every draw steps
 * it through Random_Next. Random_Real, Random_Int and Random_Next31 reshape that one word, and
 * Random_GetState and Random_SetState copy the whole state, so restoring one replays the same
 * draws.
 */
#include "foundation/random.h"

namespace {

// Seeded with 0 at program start: these are the words Random_SetSeed(0) makes
// (computed at compile time so that no start-up call is needed).
constexpr RandomState SeededState(uint32_t seed) {
    RandomState s{};
    uint32_t x = seed;
    for (uint32_t& word : s.words) {
        // Each word keeps bits 16..30 of the wrapped product, so it stays below 0x8000; for seed 0
        // the first word is 2531011 >> 16 = 38.
        x = ((x * 214013u + 2531011u) >> 16) & 0x7FFFu;
        word = x;
    }
    s.index = 0;
    s.seed = seed;
    return s;
}

RandomState g_random = SeededState(0);

}  // namespace

uint32_t Random_SetSeed(uint32_t seed) {
    g_random = SeededState(seed);
    return seed;
}

uint32_t Random_GetSeed() { return g_random.seed; }

uint32_t Random_Next() {
    uint32_t* state = g_random.words;
    uint32_t& index = g_random.index;
    uint32_t a = state[index];
    uint32_t c = state[(index + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = state[(index + 9) & 15];
    c ^= (c >> 11);
    a = state[index] = b ^ c;
    uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    // Adding 15 and masking steps the index back by one modulo 16, so 0 becomes 15.
    index = (index + 15) & 15;
    a = state[index];
    state[index] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return state[index];
}

uint32_t Random_Next31() { return Random_Next() & 0x7FFFFFFFu; }

double Random_Real(double x) {
    return static_cast<double>(Random_Next()) * 2.3283064365386963e-10 * x;
}

uint32_t Random_Int(int32_t n) {
    uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    if (m == 0) return 0;
    return Random_Next() % m;
}

RandomState Random_GetState() { return g_random; }

void Random_SetState(const RandomState& state) {
    g_random = state;
    // Masking keeps a restored index inside the 16 words.
    g_random.index &= 15;
}
