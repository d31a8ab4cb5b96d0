/*
 * Computes MD5 and SHA-1 digests incrementally, over context structs that the caller owns. Each
 * context buffers input into a 64-byte block, runs the compression step whenever the block fills
 * and counts the message bits. Finishing adds a 0x80 byte, then zeros up to byte 56, then stores
 * the bit count there: little-endian for MD5, big-endian for SHA-1. Calls must go init or reset
 * first, then appends, then finish or result; SHA-1 records misuse in its corrupted field.
 */
#include "foundation/digest.h"

#include <cstring>

namespace {

// ---- shared helpers ---------------------------------------------------------

constexpr uint32_t RotateLeft(uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

uint32_t LoadLittle32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint32_t LoadBig32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

void StoreLittle32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void StoreBig32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Where the length field of the last block begins (both digests pad to 56 mod 64).
constexpr int kLengthOffset = 56;

// ---- MD5 ----------------------------------------------------------------------

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr int kMd5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr uint32_t kMd5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Compresses one 64-byte block into the four-word state. Sixteen little-endian words are read,
// then 64 steps in four rounds of sixteen each mix in one word chosen by a per-round formula, and
// the final registers are added back into the state.
void Md5Transform(uint32_t state[4], const uint8_t block[kDigestBlockSize]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLittle32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        int round = i / 16;
        uint32_t f;
        int word;
        switch (round) {
            case 0: f = (b & c) | (~b & d); word = i; break;
            // Round two walks the words with a stride of five: step 16 takes word (5*16+1)%16 = 1,
            // and step 17 takes word 6.
            case 1: f = (d & b) | (~d & c); word = (5 * i + 1) % 16; break;
            case 2: f = b ^ c ^ d; word = (3 * i + 5) % 16; break;
            default: f = c ^ (b | ~d); word = (7 * i) % 16; break;
        }
        uint32_t next = b + RotateLeft(a + f + kMd5Sine[i] + x[word], kMd5Shift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// ---- SHA-1 --------------------------------------------------------------------

constexpr uint32_t kSha1Round[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};

void Sha1ProcessBlock(Sha1Context* context) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) w[t] = LoadBig32(context->block + 4 * t);
    // The 16 loaded words are stretched to 80: word 16 is the XOR of words 13, 8, 2 and 0, rotated
    // left by one.
    for (int t = 16; t < 80; ++t) w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = context->hash[0], b = context->hash[1], c = context->hash[2], d = context->hash[3],
             e = context->hash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        // Steps 0–19 pick bits of c or d according to b; steps 20–39 and 60–79 take the parity of
        // b, c and d; steps 40–59 take their majority.
        if (t < 20) f = (b & c) | (~b & d);
        else if (t < 40 || t >= 60) f = b ^ c ^ d;
        else f = (b & c) | (b & d) | (c & d);
        uint32_t temp = RotateLeft(a, 5) + f + e + w[t] + kSha1Round[t / 20];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    context->hash[0] += a;
    context->hash[1] += b;
    context->hash[2] += c;
    context->hash[3] += d;
    context->hash[4] += e;
    // Resetting the index lets SHA1_Input and Sha1PadMessage refill the block from byte 0 straight
    // after it is processed.
    context->blockIndex = 0;
}

// Counts 8 more message bits; false when the 64-bit length overflows.
bool Sha1CountByte(Sha1Context* context) {
    context->lengthLow += 8;
    if (context->lengthLow != 0) return true;
    context->lengthHigh += 1;
    return context->lengthHigh != 0;
}

void Sha1PadMessage(Sha1Context* context) {
    context->block[context->blockIndex++] = 0x80;
    // When the 0x80 lands at index 56 or later, the eight length bytes no longer fit. With 60
    // bytes buffered, the 0x80 takes byte 60, bytes 61–63 are zeroed and the block is processed,
    // so the length goes into a fresh block.
    if (context->blockIndex > kLengthOffset) {
        memset(context->block + context->blockIndex, 0, kDigestBlockSize - context->blockIndex);
        Sha1ProcessBlock(context);
    }
    // After a carried-over block the index is 0, so this zeroes bytes 0–55; when the 0x80 took
    // byte 55, it zeroes nothing.
    memset(context->block + context->blockIndex, 0, kLengthOffset - context->blockIndex);
    StoreBig32(context->block + kLengthOffset, context->lengthHigh);
    StoreBig32(context->block + kLengthOffset + 4, context->lengthLow);
    Sha1ProcessBlock(context);
}

}  // namespace

// ---- MD5 interface --------------------------------------------------------------

void MD5_Init(Md5Context* context) {
    memset(context, 0, sizeof(*context));
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void MD5_Append(Md5Context* context, const void* bytes, size_t length) {
    if (bytes == nullptr || length == 0) return;
    const auto* input = static_cast<const uint8_t*>(bytes);
    // The number of bytes already buffered comes from the bit count before this call, as bits / 8
    // mod 64: after 100 bytes, 36 sit in the block.
    size_t used = (context->bitCount[0] >> 3) & (kDigestBlockSize - 1);
    uint64_t bits = (static_cast<uint64_t>(context->bitCount[1]) << 32 | context->bitCount[0]) +
                    (static_cast<uint64_t>(length) << 3);
    context->bitCount[0] = static_cast<uint32_t>(bits);
    context->bitCount[1] = static_cast<uint32_t>(bits >> 32);
    while (length > 0) {
        size_t take = kDigestBlockSize - used;
        if (take > length) take = length;
        memcpy(context->block + used, input, take);
        used += take;
        input += take;
        length -= take;
        if (used == kDigestBlockSize) {
            Md5Transform(context->state, context->block);
            used = 0;
        }
    }
}

void MD5_Finish(Md5Context* context) {
    uint8_t lengthBytes[8];
    // The length is captured before padding, because the padding appends below raise the bit count
    // as well.
    StoreLittle32(lengthBytes, context->bitCount[0]);
    StoreLittle32(lengthBytes + 4, context->bitCount[1]);
    size_t used = (context->bitCount[0] >> 3) & (kDigestBlockSize - 1);
    // Padding brings the buffered bytes to 56 mod 64. With 10 used it adds 46; with 60 used it
    // adds 60, reaching 120; with exactly 56 used it adds a full 64.
    size_t padLength = used < kLengthOffset ? kLengthOffset - used : kDigestBlockSize + kLengthOffset - used;
    uint8_t padding[kDigestBlockSize] = {0x80};
    MD5_Append(context, padding, padLength);
    MD5_Append(context, lengthBytes, sizeof(lengthBytes));
    // The length append fills the block exactly, so the state is final here; the digest is its
    // four words in little-endian order.
    for (int i = 0; i < 4; ++i) StoreLittle32(context->digest + 4 * i, context->state[i]);
}

// ---- SHA-1 interface ------------------------------------------------------------

void SHA1_Reset(Sha1Context* context) {
    memset(context, 0, sizeof(*context));
    context->hash[0] = 0x67452301;
    context->hash[1] = 0xefcdab89;
    context->hash[2] = 0x98badcfe;
    context->hash[3] = 0x10325476;
    context->hash[4] = 0xc3d2e1f0;
}

void SHA1_Input(Sha1Context* context, const void* bytes, size_t length) {
    // An empty input returns before any check, even with a null pointer or a finished context.
    if (length == 0) return;
    // Input after SHA1_Result, or from a null pointer, marks the context corrupted. From then on
    // input is ignored and SHA1_Result returns 0.
    if (bytes == nullptr || context->computed) {
        context->corrupted = 1;
        return;
    }
    if (context->corrupted) return;
    const auto* input = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i) {
        context->block[context->blockIndex++] = input[i];
        if (!Sha1CountByte(context)) {
            context->corrupted = 1;
            return;
        }
        if (context->blockIndex == kDigestBlockSize) Sha1ProcessBlock(context);
    }
}

int SHA1_Result(Sha1Context* context) {
    if (context->corrupted) return 0;
    if (!context->computed) {
        Sha1PadMessage(context);
        // Once computed is set, later calls return 1 without padding again.
        memset(context->block, 0, sizeof(context->block));  // the message may be secret
        context->lengthLow = 0;
        context->lengthHigh = 0;
        context->computed = 1;
    }
    return 1;
}

void SHA1_DigestBytes(const Sha1Context* context, uint8_t out[kSha1DigestSize]) {
    // Writes the five hash words big-endian. It reads the hash as it stands, so it gives the
    // digest only after SHA1_Result has returned 1.
    for (int i = 0; i < 5; ++i) StoreBig32(out + 4 * i, context->hash[i]);
}
