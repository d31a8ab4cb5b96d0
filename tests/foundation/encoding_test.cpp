/*
 * Tests the Base64 encoder and decoder with known vectors and with all 256 byte values. The
 * decoder stops at the first character outside the alphabet and honours an output capacity. The
 * helpers fill their buffers with '#' first, so the tests can see that the terminating null lands
 * right after the output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/base64.h"

namespace {

// The buffer sized by `Base64EncodedSize` must hold the text plus exactly one null.
std::string Encode(const std::string& bytes) {
    std::string out(Base64EncodedSize(bytes.size()), '#');
    size_t length = Base64Encode(bytes.data(), bytes.size(), out.data());
    EXPECT_EQ(out[length], '\0');
    EXPECT_EQ(length + 1, out.size());
    out.resize(length);
    return out;
}

// The capacity includes the terminator, so the decoder writes at most capacity - 1 bytes.
std::string Decode(const char* text, size_t capacity = 256) {
    uint8_t out[256];
    memset(out, '#', sizeof(out));
    size_t length = Base64Decode(text, capacity, out);
    EXPECT_EQ(out[length], '\0');
    return std::string(reinterpret_cast<char*>(out), length);
}

}  // namespace

// RFC 4648, section 10.
TEST(Base64, Rfc4648Vectors) {
    const char* cases[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (auto& c : cases) {
        EXPECT_EQ(Encode(c[0]), c[1]);
        EXPECT_EQ(Decode(c[1]), c[0]);
    }
}

TEST(Base64, AllByteValuesRoundTripAndUseTheWholeAlphabet) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    std::string text = Encode(bytes);
    EXPECT_EQ(text.substr(0, 4), "AAEC");
    EXPECT_NE(text.find('+'), std::string::npos);
    EXPECT_NE(text.find('/'), std::string::npos);
    EXPECT_EQ(Decode(text.c_str(), 256).size(), 255u);  // capacity - 1 bytes at most
    // 257 bytes hold all 256 decoded bytes plus the terminator.
    uint8_t out[257];
    ASSERT_EQ(Base64Decode(text.c_str(), sizeof(out), out), 256u);
    EXPECT_EQ(memcmp(out, bytes.data(), 256), 0);
}

TEST(Base64, DecodingStopsAtTheFirstForeignCharacter) {
    EXPECT_EQ(Encode("hi"), "aGk=");
    EXPECT_EQ(Decode("aGk="), "hi");
    EXPECT_EQ(Decode("aGk!aGk="), "hi");
    EXPECT_EQ(Decode("aGk=aGk="), "hi");  // '=' ends the input too
    EXPECT_EQ(Decode("aGk"), "hi");       // unpadded last group of 3 characters
    EXPECT_EQ(Decode("aGk\nQUJD"), "hi");  // a line break ends it as well
    EXPECT_EQ(Decode("Q"), "");           // a lone character makes no byte
    EXPECT_EQ(Decode(""), "");
}

TEST(Base64, DecodingRespectsTheCapacity) {
    // A capacity of 4 leaves room for 3 bytes, "foo". A capacity of 1 leaves room only for the
    // null. A capacity of 0 writes nothing at all.
    EXPECT_EQ(Decode("Zm9vYmFy", 4), "foo");
    EXPECT_EQ(Decode("Zm9vYmFy", 1), "");
    uint8_t untouched = '#';
    EXPECT_EQ(Base64Decode("Zm9v", 0, &untouched), 0u);
    EXPECT_EQ(untouched, '#');
}
