#pragma once
// Base64 with the standard alphabet (A-Z, a-z, 0-9, '+', '/') and '=' padding.
#include <cstddef>
#include <cstdint>

// Characters that Base64Encode writes for `length` bytes, terminator included:
// 4 for every started group of 3 bytes, plus 1.
size_t Base64EncodedSize(size_t length);

// Writes the text of `length` bytes into dest, NUL-terminated; dest must hold
// Base64EncodedSize(length) characters.  Returns the text length.
size_t Base64Encode(const void* bytes, size_t length, char* dest);

// Decodes base64 characters from the start of `text` up to the first '=' or
// the first character outside the alphabet.  Every 4 characters give 3 bytes;
// a last group of 2 or 3 characters gives 1 or 2 bytes (a lone character
// gives none).  At most capacity - 1 bytes are written and a NUL follows them
// (capacity 0 writes nothing).  Returns the number of bytes written.
size_t Base64Decode(const char* text, size_t capacity, uint8_t* dest);
