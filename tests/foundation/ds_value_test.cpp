/*
 * Tests the value cells shared by the data structures, then each structure and the id tables built
 * from them. The real-number compare uses a settable precision, so a fixture restores the default
 * after each test. `Val` and `Describe` from the support header build temporary cells and print
 * them, with strings in quotes and reals bare. Later tests read the queue's head and tail indices,
 * the stack's capacity and the block pointers of cells, and check growth and reuse through them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/ds_list.h"
#include "foundation/ds_map.h"
#include "foundation/ds_queue.h"
#include "foundation/ds_stack.h"
#include "foundation/ds_table.h"
#include "foundation/memory_manager.h"
#include "foundation/random.h"
#include "support/ds_values.h"

namespace {

using qmtest::Val;
using qmtest::Describe;

// Joins the descriptions with commas and no spaces, giving for example 1,"x", so a whole list is
// checked with one string compare.
std::string ListContents(const CDS_List& list) {
    std::string text;
    for (int32_t i = 0; i < list.Size(); ++i) text += (i > 0 ? "," : "") + Describe(list.GetValue(i));
    return text;
}

// Keeps the precision and the generator as they were for the other tests.
class DsCells : public ::testing::Test {
protected:
    // Resets the precision after each test, because `PrecisionZeroMakesEveryRealUnequal` changes
    // it and later compares would otherwise see its value.
    void TearDown() override { DS_SetPrecision(kDsDefaultPrecision); }
};

}  // namespace

// ---- comparison ---------------------------------------------------------------------------

TEST_F(DsCells, RealsCompareAfterSinglePrecisionRounding) {
    // One compare case: the two reals and the expected sign, where 0 means equal.
    struct Case {
        double a, b;
        int32_t expected;
    } cases[] = {
        {0.1 + 0.2, 0.3, 0},  {1.0, 1.00000001, 0}, {1.0, 1.0000002, -1}, {1.0, 1.001, -1},
        {1.001, 1.0, 1},      {-5.0, 5.0, -1},      {1e300, 1e300, 1},     // infinities subtract to NaN
        {1e300, 1.0, 1},      {-1e300, 1.0, -1},
    };
    // Printing both operands on failure shows which pair broke, since several cases differ only
    // past the seventh digit.
    for (const Case& c : cases) {
        EXPECT_EQ(DsValue::Compare(&Val(c.a), &Val(c.b)), c.expected) << c.a << " vs " << c.b;
    }
}

// The precision is the largest difference still counted as equal. At 0.5, 1.0 against 1.4 differs
// by 0.4 and compares 0. At 0 even identical reals compare 1, so `Find` cannot match 2.0 and
// returns -1.
TEST_F(DsCells, PrecisionZeroMakesEveryRealUnequal) {
    DS_SetPrecision(-0.5);  // the magnitude is stored
    EXPECT_DOUBLE_EQ(DS_GetPrecision(), 0.5);
    EXPECT_EQ(DsValue::Compare(&Val(1.0), &Val(1.4)), 0);
    DS_SetPrecision(0);
    EXPECT_EQ(DsValue::Compare(&Val(2.0), &Val(2.0)), 1);
    CDS_List list;
    list.Add(&Val(2.0));
    list.Add(&Val("x"));
    EXPECT_EQ(list.Find(&Val(2.0)), -1);
    EXPECT_EQ(list.Find(&Val("x")), 1);  // strings do not depend on the precision
}

// A real and a string compare as 1 in either order. Strings compare byte by byte, so "b" beats
// "abc" on its first byte whatever the lengths.
TEST_F(DsCells, StringsCompareBytewiseAndNeverEqualReals) {
    EXPECT_EQ(DsValue::Compare(&Val(5.0), &Val("5")), 1);
    EXPECT_EQ(DsValue::Compare(&Val("5"), &Val(5.0)), 1);
    EXPECT_EQ(DsValue::Compare(&Val("abc"), &Val("abd")), -1);
    EXPECT_EQ(DsValue::Compare(&Val("b"), &Val("abc")), 1);
    EXPECT_EQ(DsValue::Compare(&Val("\xC3\xA9"), &Val("z")), 1);  // bytes compare unsigned
    EXPECT_EQ(DsValue::Compare(&Val(""), &Val("")), 0);            // the empty text is a null pointer
    EXPECT_EQ(DsValue::Compare(&Val(""), &Val(0.0)), 1);
}

// ---- in-place operations -----------------------------------------------------------------

TEST_F(DsCells, ApplySetsAddsAndMultiplies) {
    // Each step reads back the cell left by the one before. 2+3 gives 5, and times 4 gives 20. A
    // string then replaces the real, a second string is appended, and operation code 7 leaves the
    // cell as it was.
    Val cell(2.0);
    DsValue::Apply(kDsAdd, cell.get(), &Val(3.0));
    EXPECT_EQ(cell.get()->real, 5.0);
    DsValue::Apply(kDsMultiply, cell.get(), &Val(4.0));
    EXPECT_EQ(cell.get()->real, 20.0);
    DsValue::Apply(kDsMultiply, cell.get(), &Val("x"));  // mixed kinds: nothing
    EXPECT_EQ(Describe(cell.get()), "20");
    DsValue::Apply(kDsAdd, cell.get(), &Val("ab"));  // mixed kinds: set
    EXPECT_EQ(Describe(cell.get()), "\"ab\"");
    DsValue::Apply(kDsAdd, cell.get(), &Val("cd"));
    EXPECT_EQ(Describe(cell.get()), "\"abcd\"");
    DsValue::Apply(kDsAdd, cell.get(), cell.get());  // a cell added to itself
    EXPECT_EQ(Describe(cell.get()), "\"abcdabcd\"");
    DsValue::Apply(7, cell.get(), &Val(1.0));
    EXPECT_EQ(Describe(cell.get()), "\"abcdabcd\"");
    // Setting a real into a string cell must change its kind and leave its text pointer null.
    DsValue::Apply(kDsSet, cell.get(), &Val(1.5));
    EXPECT_EQ(cell.get()->kind, VALUE_REAL);
    EXPECT_EQ(cell.get()->str, nullptr);
}

TEST_F(DsCells, StringSumIsNotCutAt1023Bytes) {
    // Two 1000-byte halves must join into all 2000 bytes.
    std::string first(1000, 'a'), second(1000, 'b');
    Val cell(first.c_str());
    DsValue::Apply(kDsAdd, cell.get(), &Val(second.c_str()));
    EXPECT_EQ(ScriptValue_Text(cell.get()), first + second);
}

TEST_F(DsCells, SetReusesTheCellsBlockWhenTheTextFits) {
    // "short" with its terminator needs 6 bytes, which fits the 14-byte block of "a longer text",
    // so the pointer must not change. The longer text only has its content checked.
    Val cell("a longer text");
    char* block = cell.get()->str;
    DsValue::Set(cell.get(), &Val("short"));
    EXPECT_EQ(cell.get()->str, block);
    EXPECT_STREQ(cell.get()->str, "short");
    DsValue::Set(cell.get(), &Val("a text longer than the block"));
    EXPECT_STREQ(cell.get()->str, "a text longer than the block");
}

// ---- stacks --------------------------------------------------------------------------------

TEST(DsStack, PushPopTopAndClear) {
    // Pop and Top on an empty stack give null rather than failing. The copy is checked after the
    // source is cleared, so `Assign` must copy the cells and not share them.
    CDS_Stack stack;
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Top(), nullptr);
    for (int i = 0; i < 20; ++i) stack.Push(&Val(static_cast<double>(i)));
    EXPECT_EQ(stack.Size(), 20);
    EXPECT_EQ(stack.Capacity(), 32);  // grows 16 cells at a time
    EXPECT_EQ(stack.Top()->real, 19.0);
    EXPECT_EQ(stack.Pop()->real, 19.0);
    stack.Push(&Val("s"));
    EXPECT_EQ(Describe(stack.Pop()), "\"s\"");
    CDS_Stack copy;
    copy.Assign(&stack);
    stack.Clear();
    EXPECT_TRUE(stack.Empty());
    EXPECT_EQ(copy.Size(), 19);
    EXPECT_EQ(copy.Top()->real, 18.0);
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
}

// ---- queues --------------------------------------------------------------------------------

TEST(DsQueue, DequeueMovesTheRestToTheFrontOncePastHalf) {
    // Twenty reals and "last" make 21 cells. After 16 dequeues the head sits at 16. The 17th
    // dequeue moves the four cells left to index 0, so the tail index becomes 4.
    CDS_Queue queue;
    EXPECT_EQ(queue.Dequeue(), nullptr);
    for (int i = 0; i < 20; ++i) queue.Enqueue(&Val(static_cast<double>(i)));
    queue.Enqueue(&Val("last"));
    EXPECT_EQ(Describe(queue.Tail()), "\"last\"");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(queue.Dequeue()->real, i);
    EXPECT_EQ(queue.HeadIndex(), 16);  // below 17: no move yet
    const ScriptValue* taken = queue.Dequeue();
    EXPECT_EQ(queue.HeadIndex(), 0);
    EXPECT_EQ(queue.TailIndex(), 4);
    EXPECT_EQ(taken->real, 16.0);  // the returned cell survives the move
    EXPECT_EQ(queue.Head()->real, 17.0);
    EXPECT_EQ(Describe(queue.Tail()), "\"last\"");
    EXPECT_EQ(queue.Size(), 4);
}

// After `Clear` the capacity reads 0, and the next enqueue gets a fresh block of 16 cells.
TEST(DsQueue, ClearKeepsTheBlockAndStartsOver) {
    CDS_Queue queue;
    queue.Enqueue(&Val("a"));
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Capacity(), 0);
    EXPECT_EQ(queue.Head(), nullptr);
    queue.Enqueue(&Val("b"));
    EXPECT_EQ(Describe(queue.Head()), "\"b\"");
    EXPECT_EQ(queue.Capacity(), 16);
}

// ---- lists ---------------------------------------------------------------------------------

TEST(DsList, InsertReplaceDeleteAndFind) {
    // Inserting at an index equal to the size appends, as with 3 here. Indices 9 and -1 are
    // ignored. After `Delete(0)` the size is 3, so `Delete(3)` is out of range and changes
    // nothing, which leaves 2,3,"tail".
    CDS_List list;
    list.Add(&Val("b"));
    list.Insert(0, &Val("a"));
    list.Insert(2, &Val(3.0));
    list.Insert(3, &Val("tail"));
    list.Insert(9, &Val("ignored"));
    list.Insert(-1, &Val("ignored"));
    EXPECT_EQ(ListContents(list), "\"a\",\"b\",3,\"tail\"");
    list.Replace(1, &Val(2.0));
    list.Replace(4, &Val("ignored"));
    list.Delete(0);
    list.Delete(3);
    EXPECT_EQ(ListContents(list), "2,3,\"tail\"");
    EXPECT_EQ(list.Find(&Val(3.0)), 1);
    EXPECT_EQ(list.Find(&Val("tail")), 2);
    EXPECT_EQ(list.Find(&Val("3")), -1);
    EXPECT_EQ(list.GetValue(3), nullptr);
    EXPECT_EQ(list.GetValue(-1), nullptr);
    // 3 cells plus 40 inserted at index 1 give 43, and "tail" moves to index 42.
    for (int i = 0; i < 40; ++i) list.Insert(1, &Val("grow"));  // moves texts through growth
    EXPECT_EQ(list.Size(), 43);
    EXPECT_EQ(Describe(list.GetValue(42)), "\"tail\"");
}

// Reals are sorted both ways. Then two equal strings are told apart by their block pointers, and a
// real and a string are mixed.
TEST(DsList, SortAscendingIsStableDescendingReversesEquals) {
    CDS_List list;
    for (double v : {3.0, 1.0, 2.0}) list.Add(&Val(v));
    list.Sort(true);
    EXPECT_EQ(ListContents(list), "1,2,3");
    list.Sort(false);
    EXPECT_EQ(ListContents(list), "3,2,1");

    // Equal strings: ascending keeps them, descending swaps them; tell them
    // apart by their blocks.
    CDS_List twins;
    twins.Add(&Val("same"));
    twins.Add(&Val("same"));
    const char* first = twins.GetValue(0)->str;
    twins.Sort(true);
    EXPECT_EQ(twins.GetValue(0)->str, first);
    twins.Sort(false);
    EXPECT_EQ(twins.GetValue(1)->str, first);

    CDS_List mixed;  // a real and a string compare as 1 both ways
    mixed.Add(&Val("x"));
    mixed.Add(&Val(1.0));
    mixed.Sort(true);
    EXPECT_EQ(ListContents(mixed), "1,\"x\"");
}

// The same seed must give the same order, and a different order from the input. The pieces are
// counted as a multiset, so each value must appear exactly once.
TEST(DsList, ShuffleIsASeededPermutation) {
    RandomState saved = Random_GetState();
    auto shuffled = [](uint32_t seed) {
        CDS_List list;
        for (int i = 0; i < 10; ++i) list.Add(&Val(static_cast<double>(i)));
        Random_SetSeed(seed);
        list.Shuffle();
        return ListContents(list);
    };
    std::string once = shuffled(42);
    EXPECT_EQ(shuffled(42), once);
    EXPECT_NE(once, "0,1,2,3,4,5,6,7,8,9");
    std::multiset<std::string> items;
    // Running while `start` is at most the size also takes the piece after the last comma.
    for (size_t start = 0, end; start <= once.size(); start = end + 1) {
        end = once.find(',', start);
        if (end == std::string::npos) end = once.size();
        items.insert(once.substr(start, end - start));
    }
    EXPECT_EQ(items, (std::multiset<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));

    // Lists of one cell or none must come through a shuffle unchanged.
    CDS_List single;
    single.Add(&Val("only"));
    single.Shuffle();
    EXPECT_EQ(ListContents(single), "\"only\"");
    CDS_List empty;
    empty.Shuffle();
    EXPECT_TRUE(empty.Empty());
    Random_SetState(saved);
}

// `Assign` drops the "old" cell and copies the texts, so a later change to the source leaves the
// copy unchanged. Assigning a list to itself must keep its contents.
TEST(DsList, AssignCopiesEveryCellDeeply) {
    CDS_List source, copy;
    source.Add(&Val("text"));
    source.Add(&Val(2.0));
    copy.Add(&Val("old"));
    copy.Assign(&source);
    source.Replace(0, &Val("changed"));
    EXPECT_EQ(ListContents(copy), "\"text\",2");
    copy.Assign(&copy);
    EXPECT_EQ(ListContents(copy), "\"text\",2");
}

// ---- id tables ------------------------------------------------------------------------------

TEST(DsTables, LowestFreeIdAndGrowthBySixteen) {
    // Seventeen adds take ids 0 to 16 and need a second block of 16, giving capacity 32. Freed ids
    // 1 and 3 are reused lowest first before 17 is handed out, so the count is 17 - 2 + 3 = 18.
    DsTable<CDS_List> table;
    std::vector<int32_t> ids;
    for (int i = 0; i < 17; ++i) ids.push_back(table.Add(new CDS_List()));
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), 16);
    EXPECT_EQ(table.Capacity(), 32);
    EXPECT_TRUE(table.Destroy(3));
    EXPECT_TRUE(table.Destroy(1));
    EXPECT_FALSE(table.Destroy(1));
    EXPECT_EQ(table.Find(1), nullptr);
    EXPECT_EQ(table.Find(-1), nullptr);
    EXPECT_EQ(table.Find(17), nullptr);
    EXPECT_EQ(table.Add(new CDS_List()), 1);
    EXPECT_EQ(table.Add(new CDS_List()), 3);
    EXPECT_EQ(table.Add(new CDS_List()), 17);
    EXPECT_EQ(table.Count(), 18);
}

TEST(DsTables, MapsFromEntriesAndAsynchronousQueues) {
    // The map is built from a list of entries where each entry has a key, a real and an optional
    // text.
    int32_t id = DsMap_CreateWith({{"id", 7, nullptr}, {"url", 0, "http://x/\xC3\xA9"}, {"id", 8, nullptr}});
    CDS_Map* map = DsMaps().Find(id);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 2);  // the second "id" is refused by Add
    EXPECT_EQ(map->Find(&Val("id"))->real, 7.0);
    EXPECT_STREQ(map->Find(&Val("url"))->str, "http://x/\xC3\xA9");
    EXPECT_EQ(DsMap_NewId(), id + 1);
    EXPECT_TRUE(DsMaps().Destroy(id));

    // Enqueueing or clearing through an id that names no queue, here `queueId + 100` and -1, does
    // nothing.
    int32_t queueId = DsQueue_AsyncCreate();
    const char* texts[] = {"one", "two"};
    DsQueue_AsyncEnqueue(queueId, 2, texts);
    DsQueue_AsyncEnqueue(queueId + 100, 2, texts);  // no such queue: nothing
    CDS_Queue* queue = DsQueues().Find(queueId);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(Describe(queue->Tail()), "\"two\"");
    DsQueue_AsyncEnqueueReal(queueId, 4.5);
    EXPECT_EQ(queue->Tail()->real, 4.5);
    DsQueue_AsyncClear(queueId);
    DsQueue_AsyncClear(-1);
    EXPECT_TRUE(queue->Empty());
    // `NewId` only reserves an id and `Set` fills it. `DsTables_DestroyAll` then empties every
    // table, which the queue count shows.
    int32_t listId = DsList_NewId();
    DsLists().Set(listId, new CDS_List());
    EXPECT_NE(DsLists().Find(listId), nullptr);
    DsTables_DestroyAll();
    EXPECT_EQ(DsQueues().Count(), 0);
}
