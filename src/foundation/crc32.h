#pragma once
// CRC-32 over the reflected polynomial 0xEDB88320, table driven.  The system's
// variant starts at 0xFFFFFFFF and leaves out the final inversion, so its
// values are the bitwise complement of the usual CRC-32 ("abc" gives
// 0xCADBBE3D where the usual one gives 0x352441C2).  ds_map keys hash with it,
// so the variant must not change.
#include <cstdint>

// Start value of every checksum.
constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;

// Fills the 256-entry table.  The table is already valid before the first
// call (it is built at compile time); start-up still calls this once.
void CRC32_InitTable();

// Recomputes every table entry and compares it with the table in use.
bool CRC32_CheckTable();

// Checksum of `length` bytes; a length below 1 or a null pointer gives the start value.
uint32_t CRC32_Buffer(const void* bytes, int32_t length);
// Checksum of a NUL-terminated text; null or empty gives the start value.
uint32_t CRC32_String(const char* text);

// Continue a checksum from `start`; an empty input returns `start`.
uint32_t CRC32_Update(const char* text, uint32_t start);
uint32_t CRC32_Update(const void* bytes, int32_t length, uint32_t start);
