/*
 * Encodes bytes as base64 by turning each group of three bytes into four characters, with '='
 * filling the places a short last group leaves empty. Decoding gathers six bits per character and
 * writes a byte each time eight bits are pending. It stops at the first character outside the
 * alphabet, so padding simply ends the input.
 */
#include "foundation/base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotBase64 = -1;
constexpr size_t kGroupBytes = 3;  // 3 bytes make ...
constexpr size_t kGroupChars = 4;  // ... 4 characters

int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return kNotBase64;
}

// Writes the 4 characters of one group; `count` (1..3) bytes are real, the rest zero.
void EncodeGroup(const uint8_t* in, size_t count, char* out) {
    uint32_t bits = static_cast<uint32_t>(in[0]) << 16;
    if (count > 1) bits |= static_cast<uint32_t>(in[1]) << 8;
    if (count > 2) bits |= in[2];
    for (size_t i = 0; i < kGroupChars; ++i) {
        // Character i carries bits only while i <= count: one real byte fills two characters, so
        // the result looks like "xx==".
        out[i] = i <= count ? kAlphabet[(bits >> (18 - 6 * i)) & 0x3F] : '=';
    }
}

}  // namespace

// For example, 4 bytes make 2 groups, so 8 characters plus the terminator gives 9.
size_t Base64EncodedSize(size_t length) { return (length + kGroupBytes - 1) / kGroupBytes * kGroupChars + 1; }

size_t Base64Encode(const void* bytes, size_t length, char* dest) {
    const auto* in = static_cast<const uint8_t*>(bytes);
    size_t written = 0;
    for (size_t i = 0; i < length; i += kGroupBytes) {
        size_t count = length - i < kGroupBytes ? length - i : kGroupBytes;
        EncodeGroup(in + i, count, dest + written);
        written += kGroupChars;
    }
    dest[written] = '\0';
    return written;
}

size_t Base64Decode(const char* text, size_t capacity, uint8_t* dest) {
    if (dest == nullptr || capacity == 0) return 0;
    // One byte is held back for the NUL written after the data.
    size_t limit = capacity - 1;
    size_t written = 0;
    uint32_t bits = 0;
    int pending = 0;  // bits collected but not yet written
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        int sextet = SextetOf(*p);
        if (sextet == kNotBase64) break;  // '=' or any foreign character ends the input
        // At most 11 bits are ever pending, so the 24-bit mask drops only bits already written.
        bits = (bits << 6 | static_cast<uint32_t>(sextet)) & 0xFFFFFF;
        pending += 6;
        if (pending < 8) continue;
        pending -= 8;
        if (written == limit) break;
        // The byte is the oldest 8 of the pending bits; after two characters, 12 pending become 4
        // and the byte is bits >> 4.
        dest[written++] = static_cast<uint8_t>(bits >> pending);
    }
    dest[written] = '\0';
    return written;
}
