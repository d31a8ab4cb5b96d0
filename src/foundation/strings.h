#pragma once
// Small shared string routines: joining into a reallocated block, narrow and
// wide conversion, trimming, and the '#' line-break convention of shown text.
// Every block comes from (and goes back to) the memory manager.
#include <cstdint>

// Joins the parts that are non-null and non-empty, in argument order, into
// `old` resized to their total length + 1, and returns it.  With no such
// parts (or a total length of 0) the result is null and `old` is left alone.
// The usual form is String_Concat(s, s, tail).  Every part is read as it was
// when the call began, also one that is (or lies inside) the old block.
char* String_Concat(char* old, const char* s1, const char* s2 = nullptr, const char* s3 = nullptr,
                    const char* s4 = nullptr, const char* s5 = nullptr, const char* s6 = nullptr,
                    const char* s7 = nullptr, const char* s8 = nullptr, const char* s9 = nullptr,
                    const char* s10 = nullptr);

// A copy of `text` in a new block.  Null gives null.
char* String_Copy(const char* text);

// One 16-bit unit per byte, the byte taken as a signed 8-bit value (bytes
// 128-255 become 0xFF80-0xFFFF), NUL-terminated.  Null gives null.
char16_t* String_ToWide(const char* text);
// The low byte of every unit, NUL-terminated.  Null gives null.
char* String_FromWide(const char16_t* text);

// Assigns src to *dest (reusing *dest's block when it is large enough,
// otherwise freeing it and allocating anew; a null src frees *dest and leaves
// null), then cuts the leading and trailing bytes below 33 (blanks and control
// characters).  Bytes are compared unsigned, so the bytes of non-ASCII UTF-8
// characters at either end are kept.  src may be *dest itself.
void String_Trim(char** dest, const char* src);

// Rewrites a shown text in place: every '#' becomes the byte 13 (carriage
// return), except that "\#" (after at least one written character) becomes
// '#'.  Returns the number of characters written; null gives 0.
int32_t String_HashToNewline(char* text);
