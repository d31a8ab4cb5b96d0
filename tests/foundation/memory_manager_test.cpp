#include <gtest/gtest.h>

#include "foundation/memory_manager.h"

TEST(MemoryManager, ZeroSizeAllocGivesNullAndCountsNothing) {
    uint32_t bytes = MemoryManager::BytesInUse();
    uint32_t blocks = MemoryManager::BlockCount();
    EXPECT_EQ(MEM_ALLOC(0), nullptr);
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
    EXPECT_EQ(MemoryManager::BlockCount(), blocks);
}
