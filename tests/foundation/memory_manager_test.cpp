/*
 * Checks the tracked allocator, which puts a 16-byte header in front of each block (size, two
 * guard words and a fourth word) and keeps process-wide totals of bytes and blocks that move with
 * every allocation, reallocation and free. Also covers the text length a block can carry,
 * lengthening, aligned blocks and pool blocks, the death paths for a damaged header and for an
 * oversize request, and the frame counter and the printed totals. Because the totals are shared by
 * the whole process, each test takes a Totals snapshot first and checks only differences from it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/memory_manager.h"

namespace {

// The totals are process-wide: each test looks at how they move.
struct Totals {
    // The default member initializers run when a Totals is declared, so declaring one takes the
    // snapshot.
    uint32_t bytes = MemoryManager::BytesInUse();
    uint32_t blocks = MemoryManager::BlockCount();
};

// The header is four 32-bit words, 16 bytes, just before the pointer the caller gets.
const uint32_t* HeaderWords(const void* user) { return static_cast<const uint32_t*>(user) - 4; }

bool AllZero(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        if (b[i] != 0) return false;
    }
    return true;
}

}  // namespace

TEST(MemoryManager, ZeroSizeAllocGivesNullAndCountsNothing) {
    Totals before;
    EXPECT_EQ(MEM_ALLOC(0), nullptr);
    // An aligned request for zero bytes also gives null and changes no totals.
    EXPECT_EQ(MemoryManager::AllocAligned(0, 64, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes);
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks);
}

TEST(MemoryManager, HeaderHoldsSizeAndGuardsAndKeeps16ByteAlignment) {
    void* p = MEM_ALLOC_NOCLEAR(100);
    ASSERT_NE(p, nullptr);
    // A 16-byte header keeps the user pointer on the same 16-byte boundary as the block
    // underneath.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    const uint32_t* header = HeaderWords(p);
    EXPECT_EQ(header[0], 100u);
    EXPECT_EQ(header[1], 0xdeadc0deu);
    EXPECT_EQ(header[2], 0xbaadb00bu);
    EXPECT_EQ(header[3], 0u);
    EXPECT_EQ(MemoryManager::GetSize(p), 100u);
    EXPECT_EQ(MemoryManager::GetSize(nullptr), 0u);
    MEM_FREE(p);
}

// A text's kept length: none in a new block, what SetTextLength gave (within
// the block) afterwards, kept when the block is lengthened, none again in a
// block made by ReAlloc; lengthening counts the new bytes and keeps the text.
TEST(MemoryManager, TextLengthsAndLengthening) {
    size_t length = 99;
    char* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(8));
    // A new block has no text length stored.
    EXPECT_FALSE(MemoryManager::TextLength(text, &length));
    memcpy(text, "abc", 4);
    MemoryManager::SetTextLength(text, 3);
    ASSERT_TRUE(MemoryManager::TextLength(text, &length));
    EXPECT_EQ(length, 3u);
    // 8 in an 8-byte block leaves no room for the '\0', so the stored length stays 3.
    MemoryManager::SetTextLength(text, 8);  // no room for its terminator: ignored
    ASSERT_TRUE(MemoryManager::TextLength(text, &length));
    EXPECT_EQ(length, 3u);
    uint32_t before = MemoryManager::BytesInUse();
    text = static_cast<char*>(MemoryManager::Lengthen(text, 1 << 20));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(MemoryManager::GetSize(text), size_t{1} << 20);
    // Only the growth is added: the old 8 bytes are no longer counted, so 2^20 - 8.
    EXPECT_EQ(MemoryManager::BytesInUse(), before + (1u << 20) - 8);
    EXPECT_STREQ(text, "abc");
    ASSERT_TRUE(MemoryManager::TextLength(text, &length));
    EXPECT_EQ(length, 3u);
    // Lengthen only grows a block; asking for 16 on a 2^20 block gives null, and text is still
    // used below.
    EXPECT_EQ(MemoryManager::Lengthen(text, 16), nullptr) << "only longer";
    EXPECT_EQ(MemoryManager::Lengthen(nullptr, 16), nullptr);
    text = static_cast<char*>(MEM_REALLOC(text, 64));
    EXPECT_FALSE(MemoryManager::TextLength(text, &length));
    EXPECT_FALSE(MemoryManager::TextLength(nullptr, &length));
    MEM_FREE(text);
    // before was taken while the 8-byte block was live, so after the last free the total is 8
    // less.
    EXPECT_EQ(MemoryManager::BytesInUse(), before - 8);
}

TEST(MemoryManager, AllocNoTagOfZeroMakesACountedBlock) {
    Totals before;
    // Unlike MEM_ALLOC(0), a zero-byte AllocNoTag makes a real block, counted as one block with no
    // bytes.
    void* p = MemoryManager::AllocNoTag(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks + 1);
    EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes);
    MEM_FREE(p);
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks);
}

TEST(MemoryManager, TotalsFollowAllocAndFree) {
    Totals before;
    void* a = MEM_ALLOC(10);
    void* b = MEM_ALLOC(20);
    // MEM_ALLOC clears its block; MEM_ALLOC_NOCLEAR does not, which is why the tests using it copy
    // in their own bytes.
    EXPECT_TRUE(AllZero(a, 10));
    EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes + 30);
    MEM_FREE(a);
    EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes + 20);
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks + 1);
    MEM_FREE(b);
    MEM_FREE(nullptr);
    EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes);
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks);
}

TEST(MemoryManager, FreeHandsACHeapPointerToTheCHeap) {
    Totals before;
    void* p = malloc(40);
    MEM_FREE(p);  // released there; nothing of ours changes (ASan would see a leak or a bad free)
    EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes);
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks);
}

TEST(MemoryManager, ReAllocCases) {
    // A null pointer with size 0 allocates nothing.
    EXPECT_EQ(MEM_REALLOC(nullptr, 0), nullptr);

    auto* fresh = static_cast<uint8_t*>(MEM_REALLOC(nullptr, 8));
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(AllZero(fresh, 8));

    // The same size gives the same block.
    EXPECT_EQ(MEM_REALLOC(fresh, 8), fresh);

    // Growing keeps the old bytes and zeroes the rest; the block moves.
    auto* small = static_cast<uint8_t*>(MEM_ALLOC_NOCLEAR(4));
    memcpy(small, "abcd", 4);
    auto* grown = static_cast<uint8_t*>(MEM_REALLOC(small, 8));
    EXPECT_NE(grown, small);
    EXPECT_EQ(memcmp(grown, "abcd", 4), 0);
    EXPECT_TRUE(AllZero(grown + 4, 4));
    EXPECT_EQ(MemoryManager::GetSize(grown), 8u);

    // Shrinking copies only the new size and moves too.
    auto* shrunk = static_cast<uint8_t*>(MEM_REALLOC(grown, 2));
    EXPECT_NE(shrunk, grown);
    EXPECT_EQ(memcmp(shrunk, "ab", 2), 0);

    Totals before;
    EXPECT_EQ(MEM_REALLOC(shrunk, 0), nullptr);  // frees
    // before was taken while the 2-byte block was live.
    EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes - 2);
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks - 1);
    MEM_FREE(fresh);
}

TEST(MemoryManager, ReAllocInPlaceStoresTheResult) {
    char* p = static_cast<char*>(MEM_ALLOC(4));
    strcpy(p, "abc");
    char* old = p;
    // The new block's address is written back through &p.
    MemoryManager::ReAllocInPlace(&p, 16, __FILE__, __LINE__);
    EXPECT_NE(p, old);
    EXPECT_STREQ(p, "abc");
    EXPECT_EQ(MemoryManager::GetSize(p), 16u);
    MEM_FREE(p);
}

// A damaged header (either guard word) is caught before it is trusted.
TEST(MemoryManagerDeathTest, ReAllocStopsOnACorruptedHeader) {
    // The threadsafe style runs each death statement in a freshly started child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Indexes word - 4 from the user pointer reach header words 1 and 2, the two guard words; one
    // flipped bit in either must stop the program.
    for (int word : {1, 2}) {
        EXPECT_DEATH(
            {
                void* p = MEM_ALLOC(32);
                static_cast<uint32_t*>(p)[word - 4] ^= 0x1;
                MEM_REALLOC(p, 64);
            },
            "Memory corruption");
    }
}

// The size word keeps its top bit free: a larger request cannot be recorded.
TEST(MemoryManagerDeathTest, BlocksAboveTheSizeLimitStopTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(MEM_ALLOC(MemoryManager::kMaxBlockSize + 1), "Out of memory");
}

TEST(MemoryManager, AlignedBlocksAreAlignedCountedAndReleased) {
    for (size_t alignment : {16u, 64u, 256u, 4096u}) {
        Totals before;
        auto* p = static_cast<uint8_t*>(MemoryManager::AllocAligned(100, alignment, __FILE__, __LINE__));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
        EXPECT_TRUE(AllZero(p, 100));
        // An aligned block is counted at its size plus alignment - 1 bytes: 100 + 63 for 64.
        EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes + 100 + alignment - 1) << alignment;
        EXPECT_GE(MemoryManager::GetSize(p), 100u);
        memset(p, 0x5A, 100);
        // Resizing gives a plain block with the content.
        auto* q = static_cast<uint8_t*>(MEM_REALLOC(p, 120));
        // Reallocating an aligned block keeps its first 100 bytes and zeroes the 20 new ones.
        EXPECT_EQ(q[99], 0x5A);
        EXPECT_EQ(q[100], 0);
        MEM_FREE(q);
        EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes) << alignment;
        EXPECT_EQ(MemoryManager::BlockCount(), before.blocks) << alignment;

        void* r = MemoryManager::AllocAligned(10, alignment, __FILE__, __LINE__);
        // Freeing an aligned block straight away must also bring the byte total back.
        MEM_FREE(r);
        EXPECT_EQ(MemoryManager::BytesInUse(), before.bytes) << alignment;
    }
}

TEST(MemoryManager, PoolBlockCarriesItsHeader) {
    Totals before;
    void* block = MemoryManager::AllocPoolBlock();
    ASSERT_NE(block, nullptr);
    const auto* words = static_cast<const uint32_t*>(block);
    // A pool block's header holds three zero words, then the usable size, which is the block size
    // less its 16 header bytes.
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[2], 0u);
    EXPECT_EQ(words[3], static_cast<uint32_t>(MemoryManager::PoolBlockSize()) - 16);
    EXPECT_EQ(MemoryManager::PoolBlockSize(), MemoryManager::kInitialPoolBlockSize);
    MemoryManager::FreePoolBlock(block);
    EXPECT_EQ(MemoryManager::BlockCount(), before.blocks);
}

TEST(MemoryManager, CountEventAdvancesTheFrameCounter) {
    uint32_t frames = MemoryManager::FrameCount();
    MemoryManager::CountEvent();
    // Each CountEvent adds exactly one to the frame counter.
    EXPECT_EQ(MemoryManager::FrameCount(), frames + 1);
}

TEST(MemoryManager, DumpTotalsWritesTheByteTotal) {
    void* p = MEM_ALLOC(1000);
    testing::internal::CaptureStdout();
    MemoryManager::DumpTotals();
    std::string out = testing::internal::GetCapturedStdout();
    char expected[64];
    // The same total appears twice, in decimal and as eight hex digits; the 1000-byte block is
    // still live, so the total cannot be zero.
    snprintf(expected, sizeof expected, "Total memory used = %u(0x%08x) bytes\n", MemoryManager::BytesInUse(),
             MemoryManager::BytesInUse());
    EXPECT_EQ(out, expected);
    MEM_FREE(p);
}
