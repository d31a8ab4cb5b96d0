#pragma once
// Hexadecimal digits of the string forms: streams and data structures write
// upper-case pairs, most significant digit first, and read either case.
#include <cstdint>

// Writes the two digits of `byte` at `out`; returns the position after them.
inline char* Hex_PutByte(char* out, uint8_t byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 15];
    return out;
}

// The value of a digit of either case; -1 for any other character.
inline int Hex_DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The byte that the two digits at `pair` spell; -1 when either is not a digit.
inline int Hex_PairValue(const char* pair) {
    const int high = Hex_DigitValue(pair[0]);
    const int low = Hex_DigitValue(pair[1]);
    return high < 0 || low < 0 ? -1 : high << 4 | low;
}
