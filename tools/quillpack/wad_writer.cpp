/*
 * Assembles the game data file in memory. Each ChunkWriter appends little-endian words and records
 * fixups: words that must later hold a file offset of a chunk position or of a pooled string's
 * characters. Finish must come after every chunk and string has been added. It appends STRG from
 * the pool, gives every chunk its data offset, resolves each chunk's fixups against those offsets
 * and then copies the FORM header and every chunk header and body into the output. SetOther fixups
 * read another chunk's offset, which is safe because all offsets are set before any Resolve.
 */
#include "wad_writer.h"

#include <cstring>

#include "resources/game_file.h"

namespace quillpack {

namespace {

constexpr uint32_t kHeaderBytes = 8;  // a chunk's id and size; also the file's magic and length

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    // Least significant byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void AppendU32(std::vector<uint8_t>& bytes, uint32_t value) {
    bytes.resize(bytes.size() + 4);
    PutU32(bytes, bytes.size() - 4, value);
}

// The STRG chunk: a list of records; returns the chunk-relative position of
// every string's characters.
std::vector<size_t> WriteStrings(ChunkWriter& chunk, const StringPool& pool) {
    // Each record is a length word, then the characters and a NUL. Slot i points at the length
    // word, while characters records the position 4 bytes later, which is what string fields hold.
    // "abc" takes 4 + 4 bytes.
    const std::vector<std::string>& texts = pool.Texts();
    size_t slots = chunk.List(static_cast<uint32_t>(texts.size()));
    std::vector<size_t> characters;
    for (size_t i = 0; i < texts.size(); ++i) {
        chunk.SetLocal(slots + 4 * i, chunk.Here());
        chunk.U32(static_cast<uint32_t>(texts[i].size()));
        characters.push_back(chunk.Here());
        chunk.Bytes(texts[i].c_str(), texts[i].size() + 1);
    }
    return characters;
}

}  // namespace

uint32_t StringPool::Add(const std::string& text) {
    // A repeated text finds its existing entry and reuses that index, so each text is stored once
    // and its index equals its place in m_texts.
    auto [it, added] = m_index.emplace(text, static_cast<uint32_t>(m_texts.size()));
    if (added) m_texts.push_back(text);
    return it->second;
}

void ChunkWriter::U32(uint32_t value) { AppendU32(m_bytes, value); }

void ChunkWriter::F32(float value) {
    uint32_t bits;
    // The float's bit pattern is copied unchanged and then written as a word.
    memcpy(&bits, &value, sizeof bits);
    U32(bits);
}

void ChunkWriter::Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

void ChunkWriter::SetU32(size_t at, uint32_t value) { PutU32(m_bytes, at, value); }

void ChunkWriter::SetLocal(size_t at, size_t target) {
    // The target stays chunk-relative until Resolve adds the chunk's data offset.
    m_fixups.push_back({at, false, static_cast<uint32_t>(target)});
}

void ChunkWriter::SetOther(size_t at, const ChunkWriter& chunk, size_t target) {
    m_fixups.push_back({at, false, static_cast<uint32_t>(target), &chunk});
}

void ChunkWriter::String(StringPool& pool, const std::string& text) { SetString(Placeholder(), pool, text); }

void ChunkWriter::SetString(size_t at, StringPool& pool, const std::string& text) {
    m_fixups.push_back({at, true, pool.Add(text)});
}

size_t ChunkWriter::List(uint32_t count) {
    U32(count);
    // The returned slot 0 lies just after the count word.
    size_t first = Here();
    for (uint32_t i = 0; i < count; ++i) U32(0);
    return first;
}

void ChunkWriter::Resolve(uint32_t dataOffset, const std::vector<uint32_t>& strings) {
    for (const Fixup& fixup : m_fixups) {
        // A string fixup takes the file offset of its characters. Any other fixup adds its
        // chunk-relative target to the data offset of the named chunk, or of this chunk when none
        // is named.
        uint32_t base = fixup.chunk != nullptr ? fixup.chunk->m_dataOffset : dataOffset;
        uint32_t value = fixup.string ? strings[fixup.value] : base + fixup.value;
        PutU32(m_bytes, fixup.at, value);
    }
}

ChunkWriter& WadWriter::AddChunk(const char (&id)[5]) {
    m_chunks.emplace_back(Wad_ChunkId(id));
    return m_chunks.back();
}

bool WadWriter::Finish(std::vector<uint8_t>* out) {
    // STRG is built here, after every other chunk, so it holds every string they added, and it is
    // always the last chunk.
    ChunkWriter& strings = AddChunk("STRG");
    std::vector<size_t> characters = WriteStrings(strings, m_strings);
    std::vector<uint32_t> dataOffsets;
    // Offsets start after the file's 8-byte FORM header, and each chunk's data starts after its
    // own 8-byte header. A first chunk of 100 bytes gets data offset 16, and the next chunk's data
    // begins at 8 + 8 + 100 + 8 = 124.
    uint64_t position = kHeaderBytes;
    for (ChunkWriter& chunk : m_chunks) {
        dataOffsets.push_back(static_cast<uint32_t>(position + kHeaderBytes));
        chunk.SetDataOffset(dataOffsets.back());
        position += kHeaderBytes + chunk.Bytes().size();
    }
    // Any offset or length past 32 bits makes the whole file fail.
    if (position > UINT32_MAX) return false;
    std::vector<uint32_t> stringOffsets;
    // A string's offset is the STRG data offset, the last entry since STRG was added last, plus
    // the characters' position within STRG.
    for (size_t at : characters) stringOffsets.push_back(dataOffsets.back() + static_cast<uint32_t>(at));
    std::vector<uint8_t>& file = *out;
    file.clear();
    AppendU32(file, Wad_ChunkId("FORM"));
    AppendU32(file, static_cast<uint32_t>(position - kHeaderBytes));
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        // Each chunk's bytes are patched before they are copied, so the file receives resolved
        // offsets.
        m_chunks[i].Resolve(dataOffsets[i], stringOffsets);
        AppendU32(file, m_chunks[i].Id());
        AppendU32(file, static_cast<uint32_t>(m_chunks[i].Bytes().size()));
        file.insert(file.end(), m_chunks[i].Bytes().begin(), m_chunks[i].Bytes().end());
    }
    return true;
}

}  // namespace quillpack
