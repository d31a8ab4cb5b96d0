#include "foundation/strings.h"

#include <cstring>

#include "foundation/memory_manager.h"
#include "foundation/utf8.h"

namespace {

constexpr int kMaxConcatParts = 10;
constexpr unsigned char kCarriageReturn = 13;
// Trimming cuts every byte below this: the space and the control characters.
constexpr unsigned char kFirstVisible = 33;

}  // namespace

char* String_Copy(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t length = strlen(text) + 1;
    auto* copy = static_cast<char*>(MEM_ALLOC_NOCLEAR(length));
    memcpy(copy, text, length);
    return copy;
}

char* String_Concat(char* old, const char* s1, const char* s2, const char* s3, const char* s4, const char* s5,
                    const char* s6, const char* s7, const char* s8, const char* s9, const char* s10) {
    const char* parts[kMaxConcatParts] = {s1, s2, s3, s4, s5, s6, s7, s8, s9, s10};
    size_t lengths[kMaxConcatParts];
    size_t total = 0;
    for (int i = 0; i < kMaxConcatParts; ++i) {
        lengths[i] = parts[i] != nullptr ? strlen(parts[i]) : 0;
        total += lengths[i];
    }
    if (total == 0) return nullptr;
    // The parts are gathered into a fresh block before the old one is freed,
    // so a part that points into the old block is read before it goes (a
    // resize in place would leave such a part dangling).  Like a resize, this
    // always moves the block.
    auto* block = static_cast<char*>(MEM_ALLOC_NOCLEAR(total + 1));
    size_t at = 0;
    for (int i = 0; i < kMaxConcatParts; ++i) {
        if (lengths[i] == 0) continue;
        memcpy(block + at, parts[i], lengths[i]);
        at += lengths[i];
    }
    block[at] = '\0';
    MEM_FREE(old);
    return block;
}

char16_t* String_ToWide(const char* text) {
    if (text == nullptr) return nullptr;
    size_t length = strlen(text);
    auto* wide = static_cast<char16_t*>(MEM_ALLOC_NOCLEAR((length + 1) * sizeof(char16_t)));
    for (size_t i = 0; i < length; ++i) {
        // Sign extension, as the conversion of a signed char does it.
        wide[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(text[i])));
    }
    wide[length] = 0;
    return wide;
}

char* String_FromWide(const char16_t* text) {
    if (text == nullptr) return nullptr;
    size_t length = 0;
    while (text[length] != 0) ++length;
    auto* narrow = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
    for (size_t i = 0; i < length; ++i) narrow[i] = static_cast<char>(text[i] & 0xFF);
    narrow[length] = '\0';
    return narrow;
}

void String_Trim(char** dest, const char* src) {
    if (src == nullptr) {
        MEM_FREE(*dest);
        *dest = nullptr;
        return;
    }
    const auto* text = reinterpret_cast<const unsigned char*>(src);
    size_t begin = 0;
    size_t end = strlen(src);
    // Unsigned: bytes 128-255 belong to non-ASCII characters and are kept.
    while (begin < end && text[begin] < kFirstVisible) ++begin;
    while (end > begin && text[end - 1] < kFirstVisible) --end;
    size_t length = end - begin;
    // The block is sized for the whole of src, as an assignment would make it.
    size_t needed = strlen(src) + 1;
    if (*dest == nullptr || MemoryManager::GetSize(*dest) < needed) {
        char* block = static_cast<char*>(MEM_ALLOC_NOCLEAR(needed));
        memcpy(block, src + begin, length);
        MEM_FREE(*dest);  // after the copy: src may be the old block
        *dest = block;
    } else {
        memmove(*dest, src + begin, length);
        // The block may hold a text built by appending: its kept length follows.
        MemoryManager::SetTextLength(*dest, length);
    }
    (*dest)[length] = '\0';
}

int32_t String_HashToNewline(char* text) {
    if (text == nullptr) return 0;
    const char* read = text;
    char* write = text;
    int32_t count = 0;
    while (*read != '\0') {
        int width = UTF8_CharWidth(read);
        if (*read == '#') {
            if (count > 0 && write[-1] == '\\') {
                write[-1] = '#';
            } else {
                *write++ = static_cast<char>(kCarriageReturn);
                ++count;
            }
            ++read;
            continue;
        }
        // Characters are copied as they stand: the write never overtakes the read.
        memmove(write, read, static_cast<size_t>(width));
        write += width;
        read += width;
        ++count;
    }
    *write = '\0';
    return count;
}
