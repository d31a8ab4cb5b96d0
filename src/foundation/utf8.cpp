/*
 * Decodes, encodes, measures and compares narrow UTF-8 text one character at a time.
 * UTF8_CharWidth alone decides how many bytes a character spans. The readers UTF8_GetChar,
 * UTF8_Length and UTF8_CompareN all advance by its answer, so none of them steps past a
 * terminator. UTF8_PutChar and UTF8_EncodedLength agree on the one-to-three-byte form, while
 * UTF8_EncodePoint also writes four-byte sequences for full code points.
 */
#include "foundation/utf8.h"

#include <cstring>

int UTF8_CharWidth(const char* p) {
    auto lead = static_cast<unsigned char>(p[0]);
    if (lead < 0x80) return 1;
    int width = (lead & 0x20) == 0 ? 2 : 3;
    // Careful: a sequence cut short by the terminator must not take it.
    for (int i = 1; i < width; ++i) {
        // Returning i counts only the bytes before the NUL, so the caller's next read lands on the
        // terminator itself.
        if (p[i] == '\0') return i;
    }
    return width;
}

uint16_t UTF8_GetChar(const char** p) {
    const auto* s = reinterpret_cast<const unsigned char*>(*p);
    int width = UTF8_CharWidth(*p);
    unsigned lead = s[0];
    // Bytes beyond a cut-short width are taken as 0, not read, so decoding never looks past the
    // terminator.
    unsigned next = width > 1 ? s[1] : 0;
    unsigned third = width > 2 ? s[2] : 0;
    uint16_t ch;
    if (lead < 0x80) {
        ch = static_cast<uint16_t>(lead);
    } else if ((lead & 0x20) == 0) {
        ch = static_cast<uint16_t>(((lead & 31) << 6) + (next & 63));
    } else {
        // The lead is not masked: the cast to 16 bits keeps only its low four bits, e.g. 0xE4 <<
        // 12 is 0xE4000, kept as 0x4000.
        ch = static_cast<uint16_t>((lead << 12) + ((next & 63) << 6) + (third & 63));
    }
    *p += width;
    return ch;
}

uint16_t UTF8_GetChar(char** p) {
    const char* q = *p;
    uint16_t ch = UTF8_GetChar(&q);
    *p += q - *p;
    return ch;
}

int UTF8_EncodedLength(uint16_t ch) {
    if (ch < 0x80) return 1;
    if (ch < 0x800) return 2;
    return 3;
}

void UTF8_PutChar(char** p, uint16_t ch) {
    auto* s = reinterpret_cast<unsigned char*>(*p);
    if (ch < 0x80) {
        s[0] = static_cast<unsigned char>(ch);
        *p += 1;
    } else if (ch < 0x800) {
        s[0] = static_cast<unsigned char>(0xC0 + ((ch >> 6) & 31));
        s[1] = static_cast<unsigned char>(0x80 + (ch & 63));
        *p += 2;
    } else {
        // Example: 0x4E2D gives 0xE4 0xB8 0xAD.
        s[0] = static_cast<unsigned char>(0xE0 + ((ch >> 12) & 15));
        s[1] = static_cast<unsigned char>(0x80 + ((ch >> 6) & 63));
        s[2] = static_cast<unsigned char>(0x80 + (ch & 63));
        *p += 3;
    }
}

int32_t UTF8_Length(const char* s) {
    if (s == nullptr) return 0;
    int32_t count = 0;
    while (*s != '\0') {
        s += UTF8_CharWidth(s);
        ++count;
    }
    return count;
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (int32_t i = 0; i < n; ++i) {
        // A terminator is read as 0 and not passed: both strings stop there.
        int32_t ca = *a == '\0' ? 0 : UTF8_GetChar(&a);
        int32_t cb = *b == '\0' ? 0 : UTF8_GetChar(&b);
        // Example: "ab" against "a" differs at the second character, 'b' (98) against the
        // terminator's 0, giving 98.
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

int32_t UTF8_Compare(const char* a, const char* b) { return UTF8_CompareN(a, b, INT32_MAX); }

char* UTF8_Copy(char* dest, const char* src) {
    // memmove, so dest and src may overlap.
    memmove(dest, src, strlen(src) + 1);
    return dest;
}

std::string UTF8_EncodePoint(uint32_t point) {
    std::string out;
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        // Example: 0xE9 gives 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}
