#include "foundation/memory_manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/console.h"

namespace {

struct BlockHeader {
    uint32_t size;      // user size; for an aligned block the padded size
    uint32_t guard1;    // kGuard1
    uint32_t guard2;    // kGuard2
    uint32_t textLength;  // 0, or 1 + the length of the text the block holds (TextLength)
};
static_assert(sizeof(BlockHeader) == MemoryManager::kHeaderSize);

// The three byte totals move together; one is kept.
uint32_t g_bytesInUse = 0;
uint32_t g_blockCount = 0;
uint32_t g_frameCount = 0;
int32_t g_poolBlockSize = MemoryManager::kInitialPoolBlockSize;

constexpr uint32_t kSizeMask = 0x7fffffff;
constexpr uint32_t kAlignedFlag = 0x80000000;

[[noreturn]] void OutOfMemory() {
    // Running out of memory leaves nothing sensible to do for a game.
    fputs("Out of memory\n", stderr);
    abort();
}

// Reads a word in front of a pointer that may not be one of ours: for a
// C-heap pointer these bytes are the allocator's own bookkeeping, which is
// mapped but which AddressSanitizer guards, so the check is exempt from it.
__attribute__((noinline, no_sanitize("address"))) uint32_t PeekWord(const uint8_t* p) {
    return *reinterpret_cast<const volatile uint32_t*>(p);
}

bool GuardsAt(const uint8_t* header) {
    return PeekWord(header + 4) == MemoryManager::kGuard1 && PeekWord(header + 8) == MemoryManager::kGuard2;
}

enum class BlockKind { kPlain, kAligned, kForeign };

// Finds the header of a block: right in front of the pointer for a plain
// block, or `distance` bytes further back for an aligned one (its offset word
// just before the pointer says how far).
struct BlockInfo {
    BlockKind kind;
    BlockHeader* header;  // null for a foreign pointer
    uint32_t distance;    // aligned blocks: pointer - (header + 16)
};

BlockInfo Classify(const void* ptr) {
    const auto* user = static_cast<const uint8_t*>(ptr);
    const uint8_t* plain = user - sizeof(BlockHeader);
    if (GuardsAt(plain)) return {BlockKind::kPlain, reinterpret_cast<BlockHeader*>(const_cast<uint8_t*>(plain)), 0};
    uint32_t offset = PeekWord(user - 4);
    if ((offset & kAlignedFlag) != 0 && (offset & kSizeMask) < MemoryManager::kMaxAlignOffset) {
        uint32_t distance = offset & kSizeMask;
        const uint8_t* header = plain - distance;
        if (GuardsAt(header)) {
            return {BlockKind::kAligned, reinterpret_cast<BlockHeader*>(const_cast<uint8_t*>(header)), distance};
        }
    }
    return {BlockKind::kForeign, nullptr, 0};
}

// The bytes a caller may use from its pointer.
size_t UsableSize(const BlockInfo& info) { return (info.header->size & kSizeMask) - info.distance; }

BlockHeader* MakeBlock(size_t size) {
    if (size > MemoryManager::kMaxBlockSize) OutOfMemory();
    auto* header = static_cast<BlockHeader*>(malloc(size + sizeof(BlockHeader)));
    if (header == nullptr) OutOfMemory();
    header->size = static_cast<uint32_t>(size);
    header->guard1 = MemoryManager::kGuard1;
    header->guard2 = MemoryManager::kGuard2;
    header->textLength = 0;
    g_bytesInUse += static_cast<uint32_t>(size);
    g_blockCount += 1;
    return header;
}

void* UserOf(BlockHeader* header) { return header + 1; }

void Release(const BlockInfo& info) {
    g_bytesInUse -= info.header->size;
    g_blockCount -= 1;
    // A later Free of the same pointer must not pass the guard check.
    info.header->guard1 = 0;
    info.header->guard2 = 0;
    free(info.header);
}

}  // namespace

void* MemoryManager::Alloc(size_t size, const char*, int, bool clear) {
    if (size == 0) return nullptr;
    void* user = UserOf(MakeBlock(size));
    if (clear) memset(user, 0, size);
    return user;
}

void* MemoryManager::AllocNoTag(size_t size) { return UserOf(MakeBlock(size)); }

void* MemoryManager::AllocAligned(size_t size, size_t alignment, const char*, int, bool clear) {
    if (size == 0) return nullptr;
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > kMaxAlignOffset) OutOfMemory();
    size_t padded = size + alignment - 1;
    BlockHeader* header = MakeBlock(padded);
    auto* base = static_cast<uint8_t*>(UserOf(header));
    // All the padded bytes are cleared, so that every byte the caller can reach
    // from the displaced pointer is zero.
    if (clear) memset(base, 0, padded);
    auto address = reinterpret_cast<uintptr_t>(base);
    auto* user = reinterpret_cast<uint8_t*>((address + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1));
    if (user != base) {
        uint32_t offset = static_cast<uint32_t>(user - base) | kAlignedFlag;
        memcpy(user - 4, &offset, sizeof offset);
    }
    return user;
}

void MemoryManager::Free(void* ptr) {
    if (ptr == nullptr) return;
    BlockInfo info = Classify(ptr);
    if (info.kind == BlockKind::kForeign) {
        // Not one of ours: it came from the C heap.
        free(ptr);
        return;
    }
    Release(info);
}

void* MemoryManager::ReAlloc(void* ptr, size_t size, const char* file, int line, bool) {
    if (ptr == nullptr) return size == 0 ? nullptr : Alloc(size, file, line, true);
    BlockInfo info = Classify(ptr);
    if (info.kind == BlockKind::kForeign) {
        fputs("Memory corruption: bad block header in ReAlloc\n", stderr);
        abort();
    }
    size_t oldSize = UsableSize(info);
    if (oldSize == size) return ptr;
    if (size == 0) {
        Release(info);
        return nullptr;
    }
    // Resizing always moves the block, also when it shrinks.  An aligned block
    // becomes a plain one (16-byte aligned).
    // Only the grown part is cleared: the rest is the old block's bytes.
    size_t kept = oldSize < size ? oldSize : size;
    auto* block = static_cast<uint8_t*>(Alloc(size, file, line, false));
    if (block == nullptr) return nullptr;
    memcpy(block, ptr, kept);
    memset(block + kept, 0, size - kept);
    Release(info);
    return block;
}

void* MemoryManager::Lengthen(void* ptr, size_t size) {
    if (ptr == nullptr) return nullptr;
    BlockInfo info = Classify(ptr);
    if (info.kind != BlockKind::kPlain || size <= info.header->size) return nullptr;
    if (size > kMaxBlockSize) OutOfMemory();
    uint32_t oldSize = info.header->size;
    auto* header = static_cast<BlockHeader*>(realloc(info.header, size + sizeof(BlockHeader)));
    if (header == nullptr) OutOfMemory();
    header->size = static_cast<uint32_t>(size);
    g_bytesInUse += static_cast<uint32_t>(size) - oldSize;
    return UserOf(header);
}

void* MemoryManager::ReAllocInPlace(void** ptr, size_t size, const char* file, int line) {
    *ptr = ReAlloc(*ptr, size, file, line);
    return *ptr;
}

size_t MemoryManager::GetSize(const void* ptr) {
    if (ptr == nullptr) return 0;
    BlockInfo info = Classify(ptr);
    if (info.kind == BlockKind::kForeign) {
        // Not a block of ours: its size is unknown.  The header word that the
        // plain rule would read is the C heap's bookkeeping, so give nothing.
        return 0;
    }
    return UsableSize(info);
}

size_t MemoryManager::TextBlock(const void* ptr, size_t* length, bool* known) {
    *known = false;
    if (ptr == nullptr) return 0;
    const auto* header = reinterpret_cast<const BlockHeader*>(static_cast<const uint8_t*>(ptr) - sizeof(BlockHeader));
    if (!GuardsAt(reinterpret_cast<const uint8_t*>(header))) return 0;
    size_t size = header->size & kSizeMask;
    if (header->textLength != 0 && header->textLength - 1 < size) {
        *length = header->textLength - 1;
        *known = true;
    }
    return size;
}

bool MemoryManager::TextLength(const void* ptr, size_t* length) {
    bool known;
    TextBlock(ptr, length, &known);
    return known;
}

void MemoryManager::SetTextLength(void* ptr, size_t length) {
    auto* header = reinterpret_cast<BlockHeader*>(static_cast<uint8_t*>(ptr) - sizeof(BlockHeader));
    if (!GuardsAt(reinterpret_cast<const uint8_t*>(header)) || length >= (header->size & kSizeMask)) return;
    header->textLength = static_cast<uint32_t>(length + 1);
}

void* MemoryManager::AllocPoolBlock() {
    void* block = malloc(static_cast<size_t>(g_poolBlockSize));
    while (block == nullptr) {
        // The heap cannot give a block this large: lower the size for good.
        g_poolBlockSize >>= 1;
        if (g_poolBlockSize < kMinPoolBlockSize) return nullptr;
        block = malloc(static_cast<size_t>(g_poolBlockSize));
    }
    const uint32_t header[4] = {0, 0, 0, static_cast<uint32_t>(g_poolBlockSize) - 16};
    memcpy(block, header, sizeof header);
    return block;
}

void MemoryManager::FreePoolBlock(void* block) { free(block); }

int32_t MemoryManager::PoolBlockSize() { return g_poolBlockSize; }

void MemoryManager::DumpTotals() {
    dbg_csol.Output("Total memory used = %d(0x%08lx) bytes\n", static_cast<int>(g_bytesInUse),
                    static_cast<unsigned long>(g_bytesInUse));
}

void MemoryManager::CountEvent() { g_frameCount += 1; }
uint32_t MemoryManager::BytesInUse() { return g_bytesInUse; }
uint32_t MemoryManager::BlockCount() { return g_blockCount; }
uint32_t MemoryManager::FrameCount() { return g_frameCount; }
