/*
 * Implements byte buffers with an aligned data start and a global table of buffers indexed by id.
 * Each IBuffer allocates size + alignment bytes and keeps m_data at the first aligned address
 * inside that block. Write rounds the position up to the alignment, checks for room according to
 * the buffer's kind (growing by doubling, wrapping to byte 0, or refusing the write), encodes the
 * value little-endian and moves the position past it. Script ids come from Buffer_AllocSlot, and
 * Buffer_Store then places the buffer at that id.
 */
#include "script/buffer.h"

#include <cstring>

#include "foundation/int_math.h"
#include "foundation/memory_manager.h"

namespace {

IBuffer** g_table = nullptr;
int32_t g_tableSize = 0;

// The largest size a buffer may reach: its block (size + alignment) stays
// an i32.
constexpr int64_t kBufferMaxSize = INT32_MAX - kBufferMaxAlignment;

// Only the requested value's bits below 512 count, rounded up to a power of two: 6 gives 8, and 0
// or 1 gives 1.
int32_t AlignmentOf(int32_t requested) {
    int32_t low = requested & (kBufferMaxAlignment - 1);
    int32_t alignment = 1;
    while (alignment < low) alignment <<= 1;
    return alignment;
}

uint8_t* AlignUp(uint8_t* block, int32_t alignment) {
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    // Adds the distance to the next multiple of the alignment; an address ending in 0x13 with
    // alignment 8 moves by (8 - 3) & 7 = 5 to 0x18. The move is below the alignment, so size bytes
    // still fit in the block.
    return block + ((alignment - (address & (alignment - 1))) & (alignment - 1));
}

// The bytes of a value of a fixed-size type, little-endian.
void Encode(int32_t type, double real, uint8_t* out) {
    // Integer types take the low bytes of the whole value from TruncToInt64, and the cases below
    // replace those bits for S32, F32, F64 and BOOL.
    int64_t whole = int_math::TruncToInt64(real);
    uint64_t bits = static_cast<uint64_t>(whole);
    switch (type) {
    case BUFFER_S32: bits = static_cast<uint32_t>(int_math::TruncToInt32(real)); break;
    case BUFFER_F32: {
        float f = static_cast<float>(real);
        uint32_t raw;
        memcpy(&raw, &f, 4);
        bits = raw;
        break;
    }
    case BUFFER_F64: memcpy(&bits, &real, 8); break;
    case BUFFER_BOOL: bits = real > 0.5 ? 1 : 0; break;
    default: break;
    }
    // Writes the lowest byte first; BUFFER_STRING has size -1, so this loop writes nothing for it.
    for (int32_t i = 0; i < Buffer_TypeSize(type); ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

int32_t Buffer_TypeSize(int32_t type) {
    switch (type) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_BOOL: return 1;
    case BUFFER_U16:
    case BUFFER_S16:
    case BUFFER_F16: return 2;
    case BUFFER_U32:
    case BUFFER_S32:
    case BUFFER_F32: return 4;
    case BUFFER_F64: return 8;
    default: return -1;
    }
}

IBuffer::IBuffer(int32_t size, int32_t kind, int32_t alignment)
    : m_size(size > 0 ? (size > kBufferMaxSize ? static_cast<int32_t>(kBufferMaxSize) : size) : 0),
      m_alignment(AlignmentOf(alignment)),
      m_kind(kind) {
    m_blockSize = m_size + m_alignment;
    m_block = static_cast<uint8_t*>(MEM_ALLOC(m_blockSize));
    m_data = AlignUp(m_block, m_alignment);
}

IBuffer::~IBuffer() { MEM_FREE(m_block); }

// Doubles the size until `needed` bytes lie below it (from 1 when empty).
// The bytes keep their offsets from the aligned start.
bool IBuffer::Grow(int64_t needed) {
    int64_t size = m_size > 0 ? m_size : 1;
    while (needed >= size) size *= 2;
    if (size > kBufferMaxSize) return false;
    int32_t blockSize = static_cast<int32_t>(size) + m_alignment;
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(blockSize));
    uint8_t* data = AlignUp(block, m_alignment);
    memcpy(data, m_data, m_size);
    MEM_FREE(m_block);
    m_block = block;
    m_blockSize = blockSize;
    m_data = data;
    m_size = static_cast<int32_t>(size);
    return true;
}

int32_t IBuffer::Write(int32_t type, const ScriptValue* value) {
    if (type < BUFFER_U8 || type > BUFFER_STRING || type == BUFFER_F16) return -1;
    // Rounds up to the alignment: position 5 with alignment 4 gives (5 + 3) & ~3 = 8.
    int64_t start = (static_cast<int64_t>(m_position) + m_alignment - 1) & ~static_cast<int64_t>(m_alignment - 1);
    const char* text = value->kind == VALUE_STRING && value->str != nullptr ? value->str : "";
    // A string takes its bytes plus the terminating zero, and a non-string value writes as "" (one
    // byte); a non-real value writes as 0.
    int64_t n = type == BUFFER_STRING ? static_cast<int64_t>(strlen(text)) + 1 : Buffer_TypeSize(type);
    double real = value->kind == VALUE_REAL ? value->real : 0.0;
    if (m_kind == BUFFER_WRAP) {
        if (m_size == 0) return -2;  // nothing to wrap around
        // The start is reduced modulo the size, so the position may lie past the end after earlier
        // wrapped writes.
        start %= m_size;
    }
    // A write that ends exactly at the size also counts as needing room.
    if (start + n >= m_size) {
        if (m_kind == BUFFER_GROW) {
            if (!Grow(start + n)) return -2;
        } else if (m_kind != BUFFER_WRAP) {
            return -2;
        }
    }
    uint8_t fixed[8];
    const uint8_t* bytes = fixed;
    if (type == BUFFER_STRING)
        bytes = reinterpret_cast<const uint8_t*>(text);
    else
        Encode(type, real, fixed);
    if (m_kind == BUFFER_WRAP) {
        // Each byte advances the index and returns to 0 at the size, so a wrapped write can cover
        // bytes it wrote earlier.
        for (int64_t i = 0, at = start; i < n; ++i, at = at + 1 == m_size ? 0 : at + 1) m_data[at] = bytes[i];
    } else {
        memcpy(m_data + start, bytes, n);
    }
    int64_t end = start + n;
    // The position is held at INT32_MAX and may exceed the size in a wrapping buffer.
    m_position = end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end);
    return 0;
}

int32_t Buffer_AllocSlot() {
    // Reuses the first empty slot before the table is enlarged.
    for (int32_t i = 0; i < g_tableSize; ++i)
        if (g_table[i] == nullptr) return i;
    int32_t first = g_tableSize;
    // The table is 32 slots on first use and doubles after that, and the first new slot is
    // returned.
    int32_t size = g_tableSize == 0 ? kBufferTableFirst : g_tableSize * 2;
    g_table = static_cast<IBuffer**>(MEM_REALLOC(g_table, sizeof(IBuffer*) * size));
    for (int32_t i = first; i < size; ++i) g_table[i] = nullptr;
    g_tableSize = size;
    return first;
}

void Buffer_Store(int32_t id, IBuffer* buffer) {
    // An id outside the table cannot hold the buffer, so the buffer is destroyed.
    if (id < 0 || id >= g_tableSize) {
        delete buffer;
        return;
    }
    // Any buffer already at this id is destroyed before being replaced.
    delete g_table[id];
    g_table[id] = buffer;
}

IBuffer* Buffer_Get(int32_t id) { return id >= 0 && id < g_tableSize ? g_table[id] : nullptr; }

void Buffer_FreeAll() {
    for (int32_t i = 0; i < g_tableSize; ++i) delete g_table[i];
    MEM_FREE(g_table);
    g_table = nullptr;
    g_tableSize = 0;
}
