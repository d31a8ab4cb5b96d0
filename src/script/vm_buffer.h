#pragma once
// Byte buffers of VM code and debug tables, and the string-constant table
// behind push.s.
#include <cstdint>

struct VMDecoded;

// A code or debug buffer: `size` bytes of little-endian 32-bit words.  A
// buffer made over the game file's words wraps them without owning them.
class VMBuffer {
public:
    VMBuffer() = default;
    // Wraps size bytes at data; the buffer does not own them.
    VMBuffer(uint8_t* data, int32_t size) : m_size(size), m_data(data) {}
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    int32_t Size() const { return m_size; }
    uint8_t* Data() const { return m_data; }
    uint32_t WordAt(int32_t offset) const;

    // What the loops make of the words on their first run: the checking
    // loop's side table (one byte per word, what was recognised at that
    // offset) and the translation (vm_decode.h).  Made for the words as
    // they were; a write to the buffer drops both.
    const uint8_t* Shapes() const { return m_shapes; }
    void SetShapes(uint8_t* shapes) const;  // takes the memory-manager block
    const VMDecoded* Decoded() const { return m_decoded; }
    void SetDecoded(VMDecoded* decoded) const;  // takes it
    void DropShapes() const;

protected:
    int32_t m_size = 0;
    uint8_t* m_data = nullptr;
    bool m_owned = false;  // true when m_data is a memory-manager block of ours
    mutable uint8_t* m_shapes = nullptr;
    mutable VMDecoded* m_decoded = nullptr;
};

// A buffer being written: starts at 16 bytes and doubles while a write does
// not fit.  Finish makes Size() the bytes written.
class VMWriteBuffer : public VMBuffer {
public:
    VMWriteBuffer();

    void WriteWord(uint32_t word);
    void WriteInt32(int32_t value) { WriteWord(static_cast<uint32_t>(value)); }
    void WriteInt64(int64_t value);   // low word, then high word
    void WriteDouble(double value);   // low word, then high word
    void WriteBool(bool value) { WriteWord(value ? 1 : 0); }
    void WriteFloat(float value);
    // Rewrites bits 0-23 of an already written word (a branch's offset).
    void PatchBranch(int32_t offset, int32_t words);

    int32_t Written() const { return m_written; }
    void Finish() {
        m_size = m_written;
        DropShapes();
    }

private:
    void Reserve(int32_t bytes);
    int32_t m_written = 0;
};

// ---- string constants -------------------------------------------------------
//
// push.s carries a 32-bit operand, too narrow for a 64-bit address.  It holds
// an index into this table instead: the generator and code linking enter the
// texts, the VM reads them back.  Equal texts share one entry, so code that
// is compiled again and again (execute_string) does not make the table grow.
// The texts live until the program ends.

uint32_t VM_StringConstant_Add(const char* text);
// The text of an index, or null for an index the table does not hold.
// Inline: push.s and the loop's appending read it for every execution.
struct VMStringConstantView {
    char* const* texts;
    uint32_t count;
};
extern VMStringConstantView g_VMStringConstants;  // kept current by VM_StringConstant_Add
inline const char* VM_StringConstant_Get(uint32_t index) {
    return index < g_VMStringConstants.count ? g_VMStringConstants.texts[index] : nullptr;
}
// How many texts the table holds (valid indices are below it).
uint32_t VM_StringConstant_Count();
