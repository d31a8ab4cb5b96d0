// CountedFlag keeps its count through writes, copies and destruction: the
// passes that skip their walk when no flag is set rely on it being exact.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "world/counted_flag.h"
#include "world/instance.h"

namespace {

using Flag = CountedFlag<struct CountedFlagTestKind>;

TEST(CountedFlag, CountFollowsWritesCopiesAndDestruction) {
    ASSERT_EQ(Flag::SetCount(), 0);
    {
        Flag a;
        Flag b = true;
        EXPECT_EQ(Flag::SetCount(), 1);
        a = true;
        a = true;  // no change: counted once
        EXPECT_EQ(Flag::SetCount(), 2);
        Flag c = a;  // a copy of a set flag is one more
        EXPECT_EQ(Flag::SetCount(), 3);
        b = false;
        c = b;  // assigning a clear flag clears
        EXPECT_EQ(Flag::SetCount(), 1);
        EXPECT_TRUE(a);
        EXPECT_FALSE(c);
        std::vector<Flag> many(5, Flag(true));
        EXPECT_EQ(Flag::SetCount(), 6);
    }
    EXPECT_EQ(Flag::SetCount(), 0);
}

// An instance destroyed while marked, or copied from a marked one, leaves
// the count right: removal after the step is skipped only when none is marked.
TEST(CountedFlag, InstancesMarkedForDeletion) {
    using Marks = decltype(CInstance::markedForDeletion);
    const int64_t before = Marks::SetCount();
    auto a = std::make_unique<CInstance>(0, 0, 1, 0, false);
    auto b = std::make_unique<CInstance>(0, 0, 2, 0, false);
    a->markedForDeletion = true;
    b->Assign(a.get(), false);
    EXPECT_EQ(Marks::SetCount(), before + 2);
    a.reset();
    EXPECT_EQ(Marks::SetCount(), before + 1);
    b->markedForDeletion = false;
    EXPECT_EQ(Marks::SetCount(), before);
}

}  // namespace
