/*
 * Implements the VM's code buffers and the interned string-constant table. A VMBuffer either owns
 * a memory-manager block or wraps bytes it does not own. It also holds two caches made from its
 * words, the shapes table and the decoded translation, and any write throws both away.
 * VMWriteBuffer starts at 16 bytes and doubles its block as words are appended. Texts are interned
 * into a vector plus a map, and after every insertion the vector's storage is republished in
 * g_VMStringConstants for the inline VM_StringConstant_Get.
 */
#include "script/vm_buffer.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/memory_manager.h"
#include "script/vm_decode.h"

// Starts empty, so every lookup returns null until the first text is added.
VMStringConstantView g_VMStringConstants = {nullptr, 0};

namespace {

constexpr int32_t kWriteBufferInitial = 16;  // bytes of a new code writer

// Interned for the whole run: code made at any time may name a constant.
// The texts go with the table when the program ends.
struct StringConstants {
    // The view is cleared before the texts are freed, so a later inline lookup finds count 0 and
    // never reaches freed memory.
    ~StringConstants() {
        g_VMStringConstants = {nullptr, 0};
        for (char* text : texts) MEM_FREE(text);
    }
    std::vector<char*> texts;
    std::unordered_map<std::string, uint32_t> index;
};

StringConstants& Constants() {
    static StringConstants constants;
    return constants;
}

}  // namespace

// Wrapped game-file words are left alone; only an owned block is freed.
VMBuffer::~VMBuffer() {
    if (m_owned) MEM_FREE(m_data);
    DropShapes();
}

void VMBuffer::SetShapes(uint8_t* shapes) const {
    MEM_FREE(m_shapes);
    m_shapes = shapes;
}

void VMBuffer::SetDecoded(VMDecoded* decoded) const {
    VM_FreeDecoded(m_decoded);
    m_decoded = decoded;
}

void VMBuffer::DropShapes() const {
    MEM_FREE(m_shapes);
    m_shapes = nullptr;
    VM_FreeDecoded(m_decoded);
    m_decoded = nullptr;
}

// Uses memcpy so that offsets not aligned to 4 bytes can be read. The offset is not checked
// against the size.
uint32_t VMBuffer::WordAt(int32_t offset) const {
    uint32_t word;
    memcpy(&word, m_data + offset, sizeof(word));
    return word;
}

VMWriteBuffer::VMWriteBuffer() {
    m_data = static_cast<uint8_t*>(MEM_ALLOC(kWriteBufferInitial));
    m_size = kWriteBufferInitial;
    m_owned = true;
}

void VMWriteBuffer::Reserve(int32_t bytes) {
    if (m_shapes != nullptr || m_decoded != nullptr) DropShapes();  // every write reserves first
    int32_t capacity = m_size;
    while (capacity - m_written < bytes) capacity *= 2;
    if (capacity == m_size) return;
    m_data = static_cast<uint8_t*>(MEM_REALLOC(m_data, capacity));
    m_size = capacity;
}

void VMWriteBuffer::WriteWord(uint32_t word) {
    Reserve(4);
    memcpy(m_data + m_written, &word, 4);
    m_written += 4;
}

void VMWriteBuffer::WriteInt64(int64_t value) {
    uint64_t bits = static_cast<uint64_t>(value);
    WriteWord(static_cast<uint32_t>(bits));
    WriteWord(static_cast<uint32_t>(bits >> 32));
}

void VMWriteBuffer::WriteDouble(double value) {
    int64_t bits;
    memcpy(&bits, &value, sizeof(bits));
    WriteInt64(bits);
}

void VMWriteBuffer::WriteFloat(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    WriteWord(bits);
}

void VMWriteBuffer::PatchBranch(int32_t offset, int32_t words) {
    DropShapes();
    uint32_t word = WordAt(offset);
    // Keeps the top byte and stores the low 24 bits of words, so -2 is stored as 0xFFFFFE.
    word = (word & 0xFF000000u) | (static_cast<uint32_t>(words) & 0xFFFFFF);
    memcpy(m_data + offset, &word, 4);
}

uint32_t VM_StringConstant_Add(const char* text) {
    StringConstants& constants = Constants();
    // Null is interned as the empty text.
    std::string key = text != nullptr ? text : "";
    auto found = constants.index.find(key);
    if (found != constants.index.end()) return found->second;
    char* copy = static_cast<char*>(MEM_ALLOC_NOCLEAR(key.size() + 1));
    memcpy(copy, key.c_str(), key.size() + 1);
    uint32_t index = static_cast<uint32_t>(constants.texts.size());
    constants.texts.push_back(copy);
    constants.index.emplace(std::move(key), index);
    // The view is refreshed on each insertion because push_back may move the vector's storage.
    g_VMStringConstants = {constants.texts.data(), static_cast<uint32_t>(constants.texts.size())};
    return index;
}

uint32_t VM_StringConstant_Count() { return static_cast<uint32_t>(Constants().texts.size()); }
