#pragma once
// Building a game data file: chunks of little-endian words whose offset
// fields are filled in once the whole file is laid out.  Offsets in the file
// are byte offsets from its first byte; a chunk's records refer to places in
// the same chunk ("local" offsets) and to strings, which all live in the
// STRG chunk written last.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace quillpack {

// Every text of the file, written once each as a STRG record
// {u32 length, characters, NUL}.  A string field holds the file offset of the
// characters (the length word is the 4 bytes before them).
class StringPool {
public:
    uint32_t Add(const std::string& text);
    const std::vector<std::string>& Texts() const { return m_texts; }

private:
    std::map<std::string, uint32_t> m_index;
    std::vector<std::string> m_texts;
};

class ChunkWriter {
public:
    explicit ChunkWriter(uint32_t id) : m_id(id) {}

    uint32_t Id() const { return m_id; }
    // The position where the next byte goes (chunk-relative).
    size_t Here() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

    void U32(uint32_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void F32(float value);
    void Bool(bool value) { U32(value ? 1 : 0); }
    void Bytes(const void* data, size_t size);
    // A word whose value is filled in later with SetU32 / SetLocal.
    size_t Placeholder() {
        U32(0);
        return Here() - 4;
    }
    void SetU32(size_t at, uint32_t value);
    // The word at `at` becomes the file offset of chunk position `target`.
    void SetLocal(size_t at, size_t target);
    // The word at `at` becomes the file offset of position `target` of
    // another chunk of the same file.
    void SetOther(size_t at, const ChunkWriter& chunk, size_t target);
    // Writes the file offset of the string's characters.
    void String(StringPool& pool, const std::string& text);
    // The word at `at` becomes the file offset of the string's characters.
    void SetString(size_t at, StringPool& pool, const std::string& text);
    // A counted offset list of `count` slots; returns the position of slot 0.
    size_t List(uint32_t count);

    // Turns the recorded offsets into file offsets once the chunk's data
    // begins at `dataOffset` and the strings' characters at `strings`.
    void Resolve(uint32_t dataOffset, const std::vector<uint32_t>& strings);
    void SetDataOffset(uint32_t offset) { m_dataOffset = offset; }

private:
    struct Fixup {
        size_t at;
        bool string;     // value: a string index; else a chunk position
        uint32_t value;
        const ChunkWriter* chunk = nullptr;  // the chunk of that position; null: this one
    };
    uint32_t m_id;
    uint32_t m_dataOffset = 0;  // set once the file is laid out
    std::vector<uint8_t> m_bytes;
    std::vector<Fixup> m_fixups;
};

class WadWriter {
public:
    ChunkWriter& AddChunk(const char (&id)[5]);
    StringPool& Strings() { return m_strings; }
    // Lays out the chunks, appends STRG, resolves every offset and gives the
    // whole file; false when it would not fit the 32-bit offsets.
    bool Finish(std::vector<uint8_t>* file);

private:
    std::deque<ChunkWriter> m_chunks;  // a deque: AddChunk's references stay valid
    StringPool m_strings;
};

}  // namespace quillpack
