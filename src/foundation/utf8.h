#pragma once
// UTF-8 character routines that every string built-in uses.  Text inside the
// system is narrow UTF-8 limited to 16-bit code points (one to three bytes).
// The lead byte alone decides a character's width: below 0x80 one byte, bit
// 0x20 clear two bytes, set three bytes; continuation bytes are not checked.
//
// Walking never passes a terminator: a sequence cut short by the NUL takes
// only the bytes before it (their bits are used, the missing ones count as 0),
// so a lead byte at the very end of a text cannot make a reader run past it.
#include <cstdint>
#include <string>

// The width in bytes of the character at p, by its lead byte, cut short at a NUL.
int UTF8_CharWidth(const char* p);

// Decodes the character at *p and advances *p past it.
uint16_t UTF8_GetChar(const char** p);
uint16_t UTF8_GetChar(char** p);

// Encodes ch at *p (one to three bytes, no terminator) and advances *p.
void UTF8_PutChar(char** p, uint16_t ch);

// The number of bytes UTF8_PutChar writes for ch.
int UTF8_EncodedLength(uint16_t ch);

// Number of characters of a NUL-terminated text (null gives 0).
int32_t UTF8_Length(const char* s);

// Compares at most n characters: 0 when they are all equal, otherwise the code
// point of a minus that of b at the first difference (a terminator counts as 0).
// Null texts are taken as empty.
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
// The same without a limit.
int32_t UTF8_Compare(const char* a, const char* b);

// Copies a NUL-terminated text (with its terminator) to dest; returns dest.
char* UTF8_Copy(char* dest, const char* src);

// A whole code point (up to 0x10FFFF: what the platform's text input gives,
// beyond the 16-bit range above) as one to four bytes.
std::string UTF8_EncodePoint(uint32_t point);
