#include "foundation/memory_manager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/console.h"

namespace {

struct BlockHeader {
    uint32_t size;
    uint32_t guard1;
    uint32_t guard2;
    uint32_t reserved;
};
static_assert(sizeof(BlockHeader) == MemoryManager::kHeaderSize);

// The three byte totals move together; one is kept.
uint32_t g_bytesInUse = 0;
uint32_t g_blockCount = 0;
uint32_t g_frameCount = 0;

constexpr uint32_t kSizeMask = 0x7fffffff;

BlockHeader* HeaderOf(const void* ptr) {
    return reinterpret_cast<BlockHeader*>(static_cast<uint8_t*>(const_cast<void*>(ptr)) - sizeof(BlockHeader));
}

bool HasGuards(const BlockHeader* header) {
    return header->guard1 == MemoryManager::kGuard1 && header->guard2 == MemoryManager::kGuard2;
}

void* MakeBlock(size_t size, bool clear) {
    auto* header = static_cast<BlockHeader*>(malloc(size + sizeof(BlockHeader)));
    if (header == nullptr) {
        // Running out of memory leaves nothing sensible to do for a game.
        fputs("Out of memory\n", stderr);
        abort();
    }
    header->size = static_cast<uint32_t>(size);
    header->guard1 = MemoryManager::kGuard1;
    header->guard2 = MemoryManager::kGuard2;
    header->reserved = 0;
    g_bytesInUse += static_cast<uint32_t>(size);
    g_blockCount += 1;
    void* user = header + 1;
    if (clear) memset(user, 0, size);
    return user;
}

}  // namespace

void* MemoryManager::Alloc(size_t size, const char*, int, bool clear) {
    if (size == 0) return nullptr;
    return MakeBlock(size, clear);
}

void* MemoryManager::AllocNoTag(size_t size) { return MakeBlock(size, false); }

void* MemoryManager::AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear) {
    // No caller needs an alignment beyond the header's 16 bytes; larger ones
    // would need the offset word, which this runtime never writes.
    if (alignment <= kHeaderSize) return Alloc(size, file, line, clear);
    abort();
}

void MemoryManager::Free(void* ptr) {
    if (ptr == nullptr) return;
    BlockHeader* header = HeaderOf(ptr);
    if (!HasGuards(header)) {
        // Not one of ours: it came from the C heap.
        free(ptr);
        return;
    }
    g_bytesInUse -= header->size;
    g_blockCount -= 1;
    header->guard1 = 0;  // a second Free of the same block must not pass the check
    header->guard2 = 0;
    free(header);
}

void* MemoryManager::ReAlloc(void* ptr, size_t size, const char* file, int line, bool) {
    if (ptr == nullptr) return size == 0 ? nullptr : Alloc(size, file, line, true);
    BlockHeader* header = HeaderOf(ptr);
    if (!HasGuards(header)) {
        fputs("Memory corruption: bad block header in ReAlloc\n", stderr);
        abort();
    }
    if (header->size == size) return ptr;
    if (size == 0) {
        Free(ptr);
        return nullptr;
    }
    // Resizing always moves the block, also when it shrinks.
    void* block = Alloc(size, file, line, true);
    memcpy(block, ptr, header->size < size ? header->size : size);
    Free(ptr);
    return block;
}

void* MemoryManager::ReAllocInPlace(void** ptr, size_t size, const char* file, int line) {
    *ptr = ReAlloc(*ptr, size, file, line);
    return *ptr;
}

size_t MemoryManager::GetSize(const void* ptr) {
    if (ptr == nullptr) return 0;
    return HeaderOf(ptr)->size & kSizeMask;
}

void MemoryManager::DumpTotals() {
    dbg_csol.Output("Total memory used = %d(0x%08lx) bytes\n", static_cast<int>(g_bytesInUse),
                    static_cast<unsigned long>(g_bytesInUse));
}

void MemoryManager::CountEvent() { g_frameCount += 1; }
uint32_t MemoryManager::BytesInUse() { return g_bytesInUse; }
uint32_t MemoryManager::BlockCount() { return g_blockCount; }
uint32_t MemoryManager::FrameCount() { return g_frameCount; }
