#pragma once
// Binary buffers: blocks of raw bytes with an alignment, a write position
// and a growth policy, into which typed values are written.  Scripts name a
// buffer by its index in the buffer table; buffers live until the program
// ends.
#include <cstdint>

#include "script/script_value.h"

enum BufferKind : int32_t {
    BUFFER_GROW = 1,  // doubles its size until a write fits
    BUFFER_WRAP = 2,  // a write past the end continues at byte 0
    // any other value: fixed, a write without room is refused
};

// Value types of IBuffer::Write (the number is what scripts pass).
enum BufferType : int32_t {
    BUFFER_U8 = 1,
    BUFFER_S8 = 2,
    BUFFER_U16 = 3,
    BUFFER_S16 = 4,
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F16 = 7,  // has a size but cannot be written
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_BOOL = 10,
    BUFFER_STRING = 11,
};

constexpr int32_t kBufferMaxAlignment = 512;
constexpr int32_t kBufferTableFirst = 32;  // slots made on first use; doubled when full

// Bytes of a value type; -1 for a string (its length varies) and unknown types.
int32_t Buffer_TypeSize(int32_t type);

class IBuffer {
public:
    IBuffer(int32_t size, int32_t kind, int32_t alignment);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Writes one value at the position rounded up to the alignment; the
    // position then stands after it.  0 written, -1 an unknown or
    // unwritable type, -2 no room (a fixed buffer, or a size that cannot grow).
    virtual int32_t Write(int32_t type, const ScriptValue* value);

    const uint8_t* Data() const { return m_data; }
    int32_t Size() const { return m_size; }
    int32_t Alignment() const { return m_alignment; }
    int32_t Kind() const { return m_kind; }
    int32_t Position() const { return m_position; }

private:
    bool Grow(int64_t needed);

    uint8_t* m_block = nullptr;  // owned, size + alignment bytes
    int32_t m_blockSize = 0;
    uint8_t* m_data = nullptr;   // m_block rounded up to the alignment
    int32_t m_size = 0;
    int32_t m_alignment = 1;
    int32_t m_kind = 0;
    int32_t m_position = 0;
};

// The one kind of buffer there is.
class Buffer_Fast : public IBuffer {
public:
    Buffer_Fast(int32_t size, int32_t kind, int32_t alignment) : IBuffer(size, kind, alignment) {}
};

// The first empty slot of the buffer table, growing the table when full.
int32_t Buffer_AllocSlot();
// Stores a buffer (owned from then on) in a slot from Buffer_AllocSlot.
void Buffer_Store(int32_t id, IBuffer* buffer);
// The buffer of an id, or null.
IBuffer* Buffer_Get(int32_t id);
// Deletes every buffer and the table (program end; tests).
void Buffer_FreeAll();
