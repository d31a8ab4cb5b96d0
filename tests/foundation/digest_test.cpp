/*
 * Checks the MD5, SHA-1 and CRC-32 routines and two 64-bit helpers against known vectors and edge
 * cases. Digests are turned into lower-case hex text so results compare directly with string
 * literals. The SHA-1 tests also fix when SHA1_Result reports failure: it returns 1 for a sound
 * context and 0 once a non-empty input follows a result or the length passes 2^64 bits. The CRC-32
 * tests show the functions return the register before the final inversion, starting from
 * 0xFFFFFFFF, and that an update continues from such a value.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/crc32.h"
#include "foundation/digest.h"

namespace {

// Each byte becomes two lower-case hex digits, so byte 0x0a gives "0a"; pair holds the two digits
// plus the terminating NUL.
std::string ToHex(const uint8_t* bytes, int count) {
    std::string text;
    char pair[3];
    for (int i = 0; i < count; ++i) {
        snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

std::string Md5Of(const std::string& message) {
    Md5Context context;
    MD5_Init(&context);
    MD5_Append(&context, message.data(), message.size());
    MD5_Finish(&context);
    return ToHex(context.digest, kMd5DigestSize);
}

std::string Sha1Of(const std::string& message, int repeat = 1) {
    Sha1Context context;
    SHA1_Reset(&context);
    // The message is fed repeat times, so Sha1Of("a", 1000000) makes a million one-byte inputs
    // instead of building a million-byte string.
    for (int i = 0; i < repeat; ++i) SHA1_Input(&context, message.data(), message.size());
    // EXPECT_EQ records a failed result but lets the function go on and return the hex of whatever
    // the context holds.
    EXPECT_EQ(SHA1_Result(&context), 1);
    uint8_t digest[kSha1DigestSize];
    SHA1_DigestBytes(&context, digest);
    return ToHex(digest, kSha1DigestSize);
}

}  // namespace

// The test suite of RFC 1321, appendix A.5.
TEST(Md5, Rfc1321Vectors) {
    struct Case {
        const char* message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) EXPECT_EQ(Md5Of(c.message), c.digest) << '"' << c.message << '"';
}

TEST(Md5, PiecewiseInputGivesTheSameDigest) {
    // Pieces that straddle the 64-byte block and the 56-byte padding boundary.
    std::string message(150, 'q');
    for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>('a' + i % 26);
    Md5Context context;
    MD5_Init(&context);
    // 55 bytes, then 10 to reach 65: the second piece crosses both the 56-byte padding boundary
    // and the end of the first 64-byte block.
    MD5_Append(&context, message.data(), 55);
    MD5_Append(&context, message.data() + 55, 10);
    MD5_Append(&context, message.data() + 65, message.size() - 65);
    MD5_Finish(&context);
    EXPECT_EQ(ToHex(context.digest, kMd5DigestSize), Md5Of(message));
}

// FIPS 180 test vectors (also in RFC 3174).
TEST(Sha1, Fips180Vectors) {
    EXPECT_EQ(Sha1Of("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Sha1Of("a", 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(Sha1Of("0123456701234567012345670123456701234567012345670123456701234567", 10),
              "dea356a2cddd90c7a7ecedc5ebb563934f460452");
    EXPECT_EQ(Sha1Of(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Sha1, InputAfterResultCorruptsTheContext) {
    Sha1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, "abc", 3);
    ASSERT_EQ(SHA1_Result(&context), 1);
    // A second result does not pad again.
    ASSERT_EQ(SHA1_Result(&context), 1);
    uint8_t digest[kSha1DigestSize];
    SHA1_DigestBytes(&context, digest);
    EXPECT_EQ(ToHex(digest, kSha1DigestSize), "a9993e364706816aba3e25717850c26c9cd0d89d");

    SHA1_Input(&context, "d", 0);  // an empty input does nothing
    EXPECT_EQ(SHA1_Result(&context), 1);
    // One real byte after a result marks the context corrupted, so the next result returns 0.
    SHA1_Input(&context, "d", 1);
    EXPECT_EQ(SHA1_Result(&context), 0);
}

TEST(Sha1, MessageLongerThan2To64BitsIsCorrupted) {
    Sha1Context context;
    SHA1_Reset(&context);
    // Adding the 8 bits of one byte to 0xFFFFFFF8 carries into lengthHigh, which is already all
    // ones, so the count overflows 64 bits.
    context.lengthLow = 0xFFFFFFF8u;  // one byte short of the limit
    context.lengthHigh = 0xFFFFFFFFu;
    SHA1_Input(&context, "x", 1);
    EXPECT_EQ(SHA1_Result(&context), 0);
}

TEST(Crc32, IsTheStandardChecksumWithoutTheFinalInversion) {
    EXPECT_EQ(CRC32_String("abc"), 0xCADBBE3Du);
    EXPECT_EQ(~CRC32_String("123456789"), 0xCBF43926u);  // the standard check value
    EXPECT_EQ(CRC32_Buffer("abc", 3), 0xCADBBE3Du);
    // Zero and negative lengths, the empty string and a null pointer all leave the start register
    // 0xFFFFFFFF.
    EXPECT_EQ(CRC32_Buffer("abc", 0), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_Buffer("abc", -5), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
}

TEST(Crc32, UpdateContinuesAChecksum) {
    // The previous uninverted value is the starting register, so checksumming "ab" and then
    // continuing with "c" equals checksumming "abc".
    EXPECT_EQ(CRC32_Update("c", CRC32_String("ab")), CRC32_String("abc"));
    EXPECT_EQ(CRC32_Update("bc", 2, CRC32_Buffer("a", 1)), CRC32_String("abc"));
    EXPECT_EQ(CRC32_Update("", 0x1234u), 0x1234u);
    EXPECT_EQ(CRC32_Update("x", 0, 0x1234u), 0x1234u);
}

TEST(Crc32, TableChecksOutBeforeAndAfterInit) {
    EXPECT_TRUE(CRC32_CheckTable());
    CRC32_InitTable();
    EXPECT_TRUE(CRC32_CheckTable());
}

TEST(Int64, LowWordAndSignExtension) {
    EXPECT_EQ(Int64_Low32(0x123456789ABCDEF0LL), 0x9ABCDEF0u);
    // Low32 of -1 keeps all 32 one bits, 0xFFFFFFFF; FromInt32 sign-extends, so -2 stays -2.
    EXPECT_EQ(Int64_Low32(-1), 0xFFFFFFFFu);
    EXPECT_EQ(Int64_FromInt32(-2), -2LL);
}
