#pragma once
// The heap layer under all of the program's own code.  Every block carries a
// 16-byte header in front of the caller's pointer:
//   u32 size (top bit reserved), u32 0xdeadc0de, u32 0xbaadb00b, u32 text length
// The last word is 0 in every new block; a text that is built by appending
// keeps its length there (SetTextLength), so that the next append need not
// count it.
// Free and ReAlloc check the two guard words before they trust the header.
// The header is 16 bytes on 64-bit too, so user blocks keep 16-byte alignment.
//
// Callers pass their source file and line (the MEM_* macros do); the header
// has no room for them and they are not stored.  Main thread only: there is
// no lock and the totals are plain integers (the HTTP worker thread allocates
// from the C heap directly).
#include <cstddef>
#include <cstdint>

class MemoryManager {
public:
    static constexpr uint32_t kGuard1 = 0xdeadc0de;
    static constexpr uint32_t kGuard2 = 0xbaadb00b;
    static constexpr size_t kHeaderSize = 16;
    // The header's size word keeps its top bit free: no block is larger.
    static constexpr size_t kMaxBlockSize = 0x7fffffff;
    // An aligned block's offset word holds a distance below this.
    static constexpr uint32_t kMaxAlignOffset = 8192;
    // The pool block size starts here and is halved while the heap cannot give
    // it, down to (not below) kMinPoolBlockSize.
    static constexpr int32_t kInitialPoolBlockSize = 0x4000000;  // 64 MB
    static constexpr int32_t kMinPoolBlockSize = 0x100000;       // 1 MB

    // Size 0 gives null and counts nothing.  Running out of memory (or a size
    // above kMaxBlockSize) stops the program: a game has nothing sensible to
    // do without the block it asked for.
    static void* Alloc(size_t size, const char* file, int line, bool clear = true);
    // As Alloc without clearing; size 0 makes (and counts) a block of 0 bytes.
    static void* AllocNoTag(size_t size);
    // A block whose address is a multiple of alignment (a power of two);
    // size 0 gives null.  Free, ReAlloc and GetSize know such blocks.
    static void* AllocAligned(size_t size, size_t alignment, const char* file, int line, bool clear = true);
    // Null does nothing; a pointer whose guards fail is taken to come from the
    // C heap and released there.
    static void Free(void* ptr);
    // Always moves the block (also when it shrinks); the new bytes are zero.
    // Null gives a new block (null for size 0); size 0 frees and gives null;
    // the same size returns ptr itself.  A block whose header fails the guard
    // check is heap corruption: the program stops at once.
    static void* ReAlloc(void* ptr, size_t size, const char* file, int line, bool flag = false);
    // A plain block of ours made `size` bytes long, size above its own: moved
    // only where the C heap cannot lengthen it in place (a large block is
    // remapped rather than copied), the new bytes not cleared, the text
    // length kept.  For anything else (a null, aligned or foreign pointer),
    // null: the caller makes a new block.
    static void* Lengthen(void* ptr, size_t size);
    // ReAlloc on the pointer held in *ptr, stored back; returns the result.
    static void* ReAllocInPlace(void** ptr, size_t size, const char* file, int line);
    template <typename T>
    static T* ReAllocInPlace(T** ptr, size_t size, const char* file, int line) {
        *ptr = static_cast<T*>(ReAlloc(*ptr, size, file, line));
        return *ptr;
    }
    // Null gives 0; otherwise the size word masked with 0x7fffffff.
    static size_t GetSize(const void* ptr);
    // The length of the NUL-terminated text a plain block of ours holds, as
    // its last SetTextLength gave it: a hint that the caller checks (the
    // byte at that length must be the terminator).  False when none was
    // given since the block was made (or for a pointer that is not one of
    // our plain blocks).  The code that appends to texts sets it, and every
    // place that writes another text into a block it reuses sets it anew, so
    // a hint whose terminator is still there is the length.
    static bool TextLength(const void* ptr, size_t* length);
    static void SetTextLength(void* ptr, size_t length);
    // GetSize and TextLength at once, for a plain block of ours; 0 (and
    // false) for anything else.
    static size_t TextBlock(const void* ptr, size_t* length, bool* known);
    // "Total memory used = %d(0x%08lx) bytes\n" on the debug console.
    static void DumpTotals();
    // Advances the frame counter (once per frame, from the run loop).
    static void CountEvent();

    // Pool blocks: a C-heap block of the current pool block size whose first
    // 16 bytes are the pool header {0, 0, 0, size - 16}; null once the size
    // would fall below kMinPoolBlockSize.  Not counted in the totals.
    static void* AllocPoolBlock();
    static void FreePoolBlock(void* block);
    static int32_t PoolBlockSize();

    // The manager's hooks: it has no lock and no statistics, so they are empty.
    static void Lock() {}
    static void Unlock() {}
    static void Statistics() {}

    // Running totals; main thread only.
    static uint32_t BytesInUse();
    static uint32_t BlockCount();
    static uint32_t FrameCount();
};

// The platform layer's named lock.  Everything that takes it runs on the main
// thread, so it keeps nothing of its name and taking it succeeds at once.
class Mutex {
public:
    explicit Mutex(const char* /*name*/) {}
    bool Lock() { return true; }
    void Unlock() {}
};

// Allocation helpers that pass the caller's file and line.
#define MEM_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define MEM_ALLOC_NOCLEAR(size) MemoryManager::Alloc((size), __FILE__, __LINE__, false)
#define MEM_REALLOC(ptr, size) MemoryManager::ReAlloc((ptr), (size), __FILE__, __LINE__, false)
#define MEM_REALLOC_IN_PLACE(pptr, size) MemoryManager::ReAllocInPlace((pptr), (size), __FILE__, __LINE__)
#define MEM_FREE(ptr) MemoryManager::Free(ptr)
