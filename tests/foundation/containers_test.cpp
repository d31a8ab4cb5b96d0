/*
 * Covers the dynamic array types and CHash: arrays that grow with zeroed slots and keep their
 * prefix when shrunk, the way each array variant releases its items, CHash's bucket-then-insertion
 * walking order, duplicate keys and the three release modes. Tests that allocate compare
 * MemoryManager::BlockCount against a starting value to show that nothing was left allocated.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/array.h"
#include "foundation/hash.h"
#include "foundation/memory_manager.h"

namespace {

// Counts its live instances, so that deletion by a container shows.
struct Tracked {
    // Raised by each constructor and lowered by each destructor, so it shows how many objects a
    // container has deleted.
    static int live;
    int id;
    explicit Tracked(int i) : id(i) { ++live; }
    ~Tracked() { --live; }
};
int Tracked::live = 0;

// A 16-byte record, used to check that whole records survive a change of length.
struct Record16 {
    int32_t a, b, c, d;
};

}  // namespace

// ---- dynamic arrays ----------------------------------------------------------------

TEST(Array, SetLengthOnEmptyAndGrowth) {
    // Starting count, compared at the end to show that every block the arrays took was given back.
    uint32_t blocks = MemoryManager::BlockCount();
    cARRAY_STRUCTURE<int32_t> ints;
    ints.setLength(0);  // harmless on an empty array
    EXPECT_EQ(ints.length, 0);
    EXPECT_EQ(ints.items, nullptr);

    ints.setLength(3);
    ASSERT_EQ(ints.length, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ints[i], 0);

    cARRAY_STRUCTURE<Record16> records;
    records.setLength(2);
    records[0] = {1, 2, 3, 4};
    records[1] = {5, 6, 7, 8};
    records.setLength(4);
    EXPECT_EQ(records[0].d, 4);
    EXPECT_EQ(records[1].a, 5);
    // Growing from 2 to 4 keeps the first two records and zero-fills the two new ones.
    EXPECT_EQ(records[2].a, 0);
    EXPECT_EQ(records[3].d, 0);
    records.setLength(1);
    EXPECT_EQ(records.length, 1);
    EXPECT_EQ(records[0].a, 1);

    ints.Free();
    records.setLength(0);
    EXPECT_EQ(records.items, nullptr);
    EXPECT_EQ(MemoryManager::BlockCount(), blocks);
}

TEST(Array, ReleaseRulesAtLengthZero) {
    uint32_t blocks = MemoryManager::BlockCount();
    {
        cARRAY_CLASS<Tracked> owned;
        owned.setLength(3);
        owned[0] = new Tracked(1);
        // Slot 1 is left unassigned so that release can be seen to pass over a null item.
        owned[2] = new Tracked(3);  // slot 1 stays null
        EXPECT_EQ(Tracked::live, 2);
        EXPECT_EQ(owned.Get(2)->id, 3);
        EXPECT_EQ(owned.Get(1), nullptr);
        EXPECT_EQ(owned.Get(3), nullptr);  // beyond the length
        EXPECT_EQ(owned.Get(-1), nullptr);
        // This array owns its items: length zero deletes both objects.
        owned.setLength(0);
        EXPECT_EQ(Tracked::live, 0);
    }
    Tracked kept(7);
    {
        cARRAY_CLASS_NO_DELETE<Tracked> borrowed;
        borrowed.setLength(2);
        borrowed[0] = &kept;
        // This variant never deletes its items, so kept survives, and a slot made again after
        // shrinking is null, not the old pointer.
        borrowed.setLength(0);
        EXPECT_EQ(Tracked::live, 1);
        borrowed.setLength(1);
        EXPECT_EQ(borrowed[0], nullptr);
    }
    {
        cARRAY_MEMORY<> blocksArray;
        blocksArray.setLength(2);
        blocksArray[0] = MEM_ALLOC(10);
        blocksArray[1] = MEM_ALLOC(20);
        // Length zero frees both blocks, which the final BlockCount check confirms.
        blocksArray.setLength(0);
    }
    {
        cARRAY_CLASS<Tracked> destroyed;  // the destructor releases like setLength(0)
        destroyed.setLength(1);
        destroyed[0] = new Tracked(9);
    }
    // The one object left is kept, which is on the stack.
    EXPECT_EQ(Tracked::live, 1);
    EXPECT_EQ(MemoryManager::BlockCount(), blocks);
}

// ---- CHash -------------------------------------------------------------------------

namespace {

// Collects the values in iteration order, and also checks that an iterator that has run out
// reports Finished with no current item.
std::vector<int> Walk(const CHash<int>& table) {
    std::vector<int> out;
    CHashIterator<int> it(&table);
    for (int* v = it.Begin(); v != nullptr; v = it.Next()) out.push_back(*v);
    EXPECT_TRUE(it.Finished());
    EXPECT_EQ(it.Current(), nullptr);
    return out;
}

}  // namespace

TEST(Hash, EmptyTable) {
    CHash<int> table(512);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Find(5), nullptr);
    EXPECT_FALSE(table.Delete(5, kHashKeep));
    CHashIterator<int> it(&table);
    EXPECT_EQ(it.Begin(), nullptr);
    EXPECT_TRUE(it.Finished());
    EXPECT_EQ(it.Next(), nullptr);
}

// A key's bucket is the key masked by the table size less one. The walk goes through buckets in
// ascending order and each bucket's chain in insertion order: bucket 1, then 5, 517 and 1029 in
// bucket 5, then bucket 511.
TEST(Hash, BucketOrderThenInsertionOrder) {
    int v5 = 5, v517 = 517, v1 = 1, v511 = 511, v1029 = 1029;
    CHash<int> table(512);
    table.Insert(511, &v511);
    table.Insert(5, &v5);
    table.Insert(517, &v517);  // same bucket as 5 (517 AND 511 = 5), after it
    table.Insert(1, &v1);
    table.Insert(1029, &v1029);  // bucket 5 again
    EXPECT_EQ(table.Count(), 5);
    EXPECT_EQ(Walk(table), (std::vector<int>{1, 5, 517, 1029, 511}));

    // Deleting from the middle, the head and the tail of a bucket keeps the chain.
    EXPECT_TRUE(table.Delete(517, kHashKeep));
    EXPECT_EQ(Walk(table), (std::vector<int>{1, 5, 1029, 511}));
    EXPECT_TRUE(table.Delete(5, kHashKeep));
    EXPECT_TRUE(table.Delete(1029, kHashKeep));
    EXPECT_EQ(Walk(table), (std::vector<int>{1, 511}));
    // Inserting again appends to the tail of the chain, after items that are still there.
    table.Insert(5, &v5);
    table.Insert(517, &v517);
    EXPECT_EQ(Walk(table), (std::vector<int>{1, 5, 517, 511}));
    EXPECT_EQ(table.Find(517), &v517);
    table.Clear(kHashKeep);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_TRUE(Walk(table).empty());
}

// Both entries with the same key are kept; Find and Delete reach the older one first.
TEST(Hash, DuplicateKeysKeepBothFirstFoundFirstDeleted) {
    int first = 1, second = 2;
    CHash<int> table(128);
    table.Insert(42, &first);
    table.Insert(42, &second);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Find(42), &first);
    EXPECT_TRUE(table.Delete(42, kHashKeep));
    EXPECT_EQ(table.Find(42), &second);
    EXPECT_TRUE(table.Delete(42, kHashKeep));
    EXPECT_FALSE(table.Delete(42, kHashKeep));
    EXPECT_EQ(table.Count(), 0);
    table.Destroy();
}

TEST(Hash, ReleaseModes) {
    uint32_t blocks = MemoryManager::BlockCount();
    {
        CHash<Tracked> objects(4096);
        objects.Insert(1, new Tracked(1));
        objects.Insert(2, new Tracked(2));
        objects.Insert(3, new Tracked(3));
        EXPECT_TRUE(objects.Delete(1, kHashDelete));
        EXPECT_EQ(Tracked::live, 2);
        // Taken before removing with kHashKeep, which leaves the object alive for the caller to
        // delete.
        Tracked* kept = objects.Find(2);
        EXPECT_TRUE(objects.Delete(2, kHashKeep));
        EXPECT_EQ(Tracked::live, 2);
        delete kept;
        // Destroying the table deletes what is left.
    }
    EXPECT_EQ(Tracked::live, 0);
    {
        // A table of 16 buckets, where keys 1 and 17 share bucket 1 (17 AND 15 = 1); kHashFree
        // frees each block with the memory manager.
        CHash<void> raw(16);
        raw.Insert(1, MEM_ALLOC(8));
        raw.Insert(17, MEM_ALLOC(8));
        EXPECT_TRUE(raw.Delete(17, kHashFree));
        raw.Clear(kHashFree);
        EXPECT_EQ(raw.Count(), 0);
    }
    EXPECT_EQ(MemoryManager::BlockCount(), blocks);
}
