#pragma once
// MD5 (RFC 1321) and SHA-1 (FIPS 180-1) digests.  The md5_* and sha1_*
// built-ins feed bytes in and turn the 16 or 20 digest bytes into text.
#include <cstddef>
#include <cstdint>

constexpr int kMd5DigestSize = 16;
constexpr int kSha1DigestSize = 20;
constexpr int kDigestBlockSize = 64;  // both digests work on 512-bit blocks

struct Md5Context {
    uint32_t bitCount[2];              // message length in bits, low word first
    uint32_t state[4];                 // A, B, C, D
    uint8_t block[kDigestBlockSize];   // input not yet consumed
    uint8_t digest[kMd5DigestSize];    // valid after MD5_Finish
};

void MD5_Init(Md5Context* context);
void MD5_Append(Md5Context* context, const void* bytes, size_t length);
// Pads the message, appends its bit length and stores the digest in context->digest.
void MD5_Finish(Md5Context* context);

struct Sha1Context {
    uint32_t hash[5];                 // the intermediate, then final, hash words
    uint32_t lengthLow;               // message length in bits, low word
    uint32_t lengthHigh;              // message length in bits, high word
    uint8_t block[kDigestBlockSize];  // the message block being filled
    int32_t blockIndex;               // bytes filled in `block`
    int32_t computed;                 // 1 once SHA1_Result has padded the message
    int32_t corrupted;                // 1 after input past the result or past 2^64 bits
};

void SHA1_Reset(Sha1Context* context);
// A length of 0 does nothing.  Input after SHA1_Result, or a message longer
// than 2^64 bits, marks the context corrupted.
void SHA1_Input(Sha1Context* context, const void* bytes, size_t length);
// 0 when the context is corrupted; otherwise 1, with the digest in
// context->hash.  The padding is done the first time only.
int SHA1_Result(Sha1Context* context);
// The 20 digest bytes, most significant byte of hash[0] first.
void SHA1_DigestBytes(const Sha1Context* context, uint8_t out[kSha1DigestSize]);

// The low 32-bit word of a 64-bit value (file sizes for the digest built-ins).
inline uint32_t Int64_Low32(int64_t value) { return static_cast<uint32_t>(static_cast<uint64_t>(value)); }
// An i32 sign-extended to 64 bits.
inline int64_t Int64_FromInt32(int32_t value) { return static_cast<int64_t>(value); }
