/*
 * Computes table-driven CRC-32 checksums. A 256-entry table is built from the reflected polynomial
 * during static initialisation, and every entry point funnels into the byte-wise update loop,
 * which starts from the caller's value.
 */
#include "foundation/crc32.h"

#include <array>
#include <cstring>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;  // CRC-32, reflected form
constexpr int kTableSize = 256;

constexpr uint32_t TableEntry(uint32_t index) {
    uint32_t value = index;
    // Eight right shifts, one per bit of the index byte; each also folds in the polynomial when
    // the bit shifted out was 1.
    for (int bit = 0; bit < 8; ++bit) value = (value & 1u) ? (value >> 1) ^ kPolynomial : value >> 1;
    return value;
}

constexpr std::array<uint32_t, kTableSize> BuildTable() {
    std::array<uint32_t, kTableSize> table{};
    for (int i = 0; i < kTableSize; ++i) table[i] = TableEntry(static_cast<uint32_t>(i));
    return table;
}

std::array<uint32_t, kTableSize> g_table = BuildTable();

}  // namespace

void CRC32_InitTable() { g_table = BuildTable(); }

bool CRC32_CheckTable() {
    for (int i = 0; i < kTableSize; ++i) {
        if (g_table[i] != TableEntry(static_cast<uint32_t>(i))) return false;
    }
    return true;
}

uint32_t CRC32_Update(const void* bytes, int32_t length, uint32_t start) {
    if (bytes == nullptr || length < 1) return start;
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t crc = start;
    // The low byte of the running value XORed with the input byte picks the table entry, and the
    // rest of the value moves down eight bits.
    for (int32_t i = 0; i < length; ++i) crc = (crc >> 8) ^ g_table[(crc ^ p[i]) & 0xFFu];
    return crc;
}

uint32_t CRC32_Update(const char* text, uint32_t start) {
    if (text == nullptr) return start;
    // Texts longer than 2 GB do not occur; the length is clipped to the i32 range.
    size_t length = strlen(text);
    int32_t n = length > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(length);
    return CRC32_Update(text, n, start);
}

uint32_t CRC32_Buffer(const void* bytes, int32_t length) { return CRC32_Update(bytes, length, kCrc32Start); }

uint32_t CRC32_String(const char* text) { return CRC32_Update(text, kCrc32Start); }
