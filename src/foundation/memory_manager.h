#pragma once
// The heap layer under all of the program's own code.  Every block carries a
// 16-byte header in front of the caller's pointer:
//   u32 size (top bit reserved), u32 0xdeadc0de, u32 0xbaadb00b, u32 0
// Free and ReAlloc check the two guard words before they trust the header.
// The header is 16 bytes on 64-bit too, so user blocks keep 16-byte alignment.
#include <cstddef>
#include <cstdint>

class MemoryManager {
public:
    static constexpr uint32_t kGuard1 = 0xdeadc0de;
    static constexpr uint32_t kGuard2 = 0xbaadb00b;
    static constexpr size_t kHeaderSize = 16;

    static void* Alloc(size_t size, const char* file, int line, bool clear = true);
    static void* AllocNoTag(size_t size);
    static void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear = true);
    static void Free(void* ptr);
    static void* ReAlloc(void* ptr, size_t size, const char* file, int line, bool flag = false);
    static void* ReAllocInPlace(void** ptr, size_t size, const char* file, int line);
    static size_t GetSize(const void* ptr);
    static void DumpTotals();
    static void CountEvent();

    // Running totals; main thread only.
    static uint32_t BytesInUse();
    static uint32_t BlockCount();
    static uint32_t FrameCount();
};

// Allocation helpers that pass the caller's file and line.
#define MEM_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define MEM_ALLOC_NOCLEAR(size) MemoryManager::Alloc((size), __FILE__, __LINE__, false)
#define MEM_REALLOC(ptr, size) MemoryManager::ReAlloc((ptr), (size), __FILE__, __LINE__, false)
#define MEM_FREE(ptr) MemoryManager::Free(ptr)
