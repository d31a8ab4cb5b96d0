/*
 * Exercises the priority queue and the grid: cell access with out-of-bounds reporting, region and
 * disk aggregates and searches, copies of one grid region into another, resizing, assignment and a
 * seeded shuffle. Rows renders a grid row by row through Describe, and Number fills cell (x, y)
 * with 10 * x + y so every expected sum, extreme and position can be worked out by hand.
 * Out-of-bounds messages are captured by pointing the console's debug sink at CaptureConsole, and
 * the shuffle test saves and restores the random state around its seeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/console.h"
#include "foundation/ds_grid.h"
#include "foundation/ds_priority.h"
#include "foundation/random.h"
#include "support/ds_values.h"

namespace {

using qmtest::Val;
using qmtest::Describe;

// The grid row by row, rows separated by "|".
std::string Rows(const CDS_Grid& grid) {
    std::string text;
    // The outer loop runs over y so the text reads row by row, whatever order the grid itself
    // visits cells in.
    for (int32_t y = 0; y < grid.Height(); ++y) {
        if (y > 0) text += "|";
        // The first GetCell argument is the grid number that appears in out-of-bounds messages.
        for (int32_t x = 0; x < grid.Width(); ++x) text += (x > 0 ? "," : "") + Describe(grid.GetCell(0, x, y));
    }
    return text;
}

// A grid whose cell (x, y) holds the real 10 * x + y.
void Number(CDS_Grid* grid) {
    for (int32_t x = 0; x < grid->Width(); ++x) {
        for (int32_t y = 0; y < grid->Height(); ++y) grid->SetCell(0, kDsSet, x, y, &Val(10.0 * x + y));
    }
}

std::string g_consoleText;
void CaptureConsole(const char* text) { g_consoleText += text; }

}  // namespace

// ---- priority queues -----------------------------------------------------------------------

TEST(DsPriority, DeleteMinTakesTheFirstOfEqualPrioritiesAndMovesTheLastIn) {
    CDS_Priority queue;
    queue.Add(&Val("five"), &Val(5.0));
    queue.Add(&Val("one"), &Val(1.0));
    queue.Add(&Val("also one"), &Val(1.0));
    // Both "one" and "also one" have priority 1; FindMin gives the one added first.
    EXPECT_EQ(Describe(queue.FindMin()), "\"one\"");
    EXPECT_EQ(Describe(queue.FindMax()), "\"five\"");
    Val out("previous result");
    queue.DeleteMin(out.get());
    EXPECT_EQ(Describe(&out), "\"one\"");
    EXPECT_EQ(queue.Size(), 2);
    EXPECT_EQ(Describe(queue.FindMin()), "\"also one\"");  // moved into position 1
    EXPECT_EQ(Describe(queue.FindPriority(&Val("also one"))), "1");
    queue.DeleteMax(out.get());
    EXPECT_EQ(Describe(&out), "\"five\"");
    queue.DeleteMax(out.get());
    queue.DeleteMax(out.get());
    EXPECT_EQ(Describe(&out), "0");  // empty: real 0
    EXPECT_EQ(queue.FindMin(), nullptr);
}

TEST(DsPriority, ChangeFindAndDeleteByValue) {
    CDS_Priority queue;
    for (double v : {1.0, 2.0, 3.0}) queue.Add(&Val(v), &Val(v * 10));
    queue.ChangePriority(&Val(2.0), &Val("p"));
    EXPECT_EQ(Describe(queue.FindPriority(&Val(2.0))), "\"p\"");
    queue.ChangePriority(&Val(9.0), &Val(0.0));  // no such value: nothing
    EXPECT_EQ(queue.FindPriority(&Val(9.0)), nullptr);
    queue.DeleteValue(&Val(1.0));
    EXPECT_EQ(queue.Size(), 2);
    // The third entry took the first place: the order is now (3, 2).
    EXPECT_EQ(Describe(queue.FindMin()), "3");  // a string priority never wins
    EXPECT_EQ(Describe(queue.FindPriority(&Val(3.0))), "30");
    CDS_Priority copy;
    copy.Assign(&queue);
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(copy.Size(), 2);
    EXPECT_EQ(Describe(copy.FindPriority(&Val(2.0))), "\"p\"");
    // Priorities 0 down to -39 take the copy from 2 to 42 entries; -39 is the lowest, so a "grow"
    // entry is the minimum.
    for (int i = 0; i < 40; ++i) copy.Add(&Val("grow"), &Val(static_cast<double>(-i)));
    EXPECT_EQ(copy.Size(), 42);
    EXPECT_EQ(Describe(copy.FindMin()), "\"grow\"");
}

// ---- grids ---------------------------------------------------------------------------------

TEST(DsGrid, CellsOutsideTheGridAreReportedAndIgnored) {
    CDS_Grid grid(4, 4);
    EXPECT_EQ(Describe(grid.GetCell(0, 3, 3)), "0");
    g_consoleText.clear();
    // Messages go to CaptureConsole until the sink is reset to nullptr below, which keeps later
    // tests from writing into g_consoleText.
    TConsole::SetDebugSink(CaptureConsole);
    grid.SetCell(3, kDsSet, 4, 0, &Val(1.0));
    EXPECT_EQ(grid.GetCell(7, -1, 2), nullptr);
    TConsole::SetDebugSink(nullptr);
    EXPECT_EQ(g_consoleText,
              "Grid 3, index out of bounds writing [4,0] - size is [4,4]\n"
              "Grid 7, index out of bounds reading [-1,2] - size is [4,4]\n");
}

TEST(DsGrid, RegionsClampAndVisitColumnByColumn) {
    CDS_Grid grid(4, 4);
    grid.SetRegion(kDsAdd, {5, 5, -3, -3}, &Val(1.0));  // corners in either order, clamped
    Val out(0.0);
    // The clamped region covered all 16 cells, each now 1, so the sum is 16.
    grid.GetSum({0, 0, 3, 3}, out.get());
    EXPECT_EQ(out.get()->real, 16.0);
    Number(&grid);
    // Cells with x and y in 1..2 hold 11, 12, 21 and 22; the largest is 22.
    grid.GetMax({1, 1, 2, 2}, out.get());
    EXPECT_EQ(out.get()->real, 22.0);
    grid.GetMin({2, 2, 1, 1}, out.get());
    EXPECT_EQ(out.get()->real, 11.0);
    grid.GetMean({0, 0, 1, 0}, out.get());
    EXPECT_EQ(out.get()->real, 5.0);
    grid.SetCell(0, kDsSet, 3, 1, &Val(12.0));  // 12 is also at (1, 2); (1, 2) comes first
    // Column 1 is visited before column 3, so the match at (1, 2) wins and x is 1.
    grid.ValueX({0, 0, 3, 3}, &Val(12.0), out.get());
    EXPECT_EQ(out.get()->real, 1.0);
    grid.ValueY({0, 0, 3, 3}, &Val(12.0), out.get());
    EXPECT_EQ(out.get()->real, 2.0);
    grid.ValueExists({2, 0, 3, 3}, &Val(12.0), out.get());
    EXPECT_EQ(out.get()->real, 1.0);
    grid.ValueExists({0, 0, 3, 3}, &Val(99.0), out.get());
    EXPECT_EQ(out.get()->real, 0.0);
    grid.ValueX({0, 0, 3, 3}, &Val(99.0), out.get());
    EXPECT_EQ(out.get()->real, 0.0);
    grid.GetSum({9, 9, 12, 12}, out.get());  // entirely outside: nothing visited
    EXPECT_EQ(out.get()->real, 0.0);
}

TEST(DsGrid, RegionsOfStringsOnlyGiveTheStartValues) {
    CDS_Grid grid(2, 2);
    grid.Clear(&Val("s"));
    Val out(0.0);
    // Max and min skip string cells and leave their start values; the mean of no numbers is 0.
    grid.GetMax({0, 0, 1, 1}, out.get());
    EXPECT_EQ(out.get()->real, kDsGridMaxStart);
    grid.GetMin({0, 0, 1, 1}, out.get());
    EXPECT_EQ(out.get()->real, kDsGridMinStart);
    grid.GetMean({0, 0, 1, 1}, out.get());
    EXPECT_EQ(out.get()->real, 0.0);
    // kDsAdd on strings appends, so column 0, rows 0 and 1, become "st".
    grid.SetRegion(kDsAdd, {0, 0, 0, 1}, &Val("t"));
    EXPECT_EQ(Rows(grid), "\"st\",\"s\"|\"st\",\"s\"");
}

TEST(DsGrid, Disks) {
    CDS_Grid grid(4, 4);
    Number(&grid);
    Val out(0.0);
    grid.GetDiskSum({1.5, 1.5, 0.0}, out.get());
    EXPECT_EQ(out.get()->real, 0.0);  // radius 0 between cells: none
    grid.ValueDiskExists({1.5, 1.5, 0.0}, &Val(0.0), out.get());
    EXPECT_EQ(out.get()->real, 0.0);
    grid.GetDiskSum({1.0, 1.0, 0.0}, out.get());
    EXPECT_EQ(out.get()->real, 11.0);  // exactly cell (1, 1)
    grid.GetDiskSum({1.0, 1.0, 1.0}, out.get());
    EXPECT_EQ(out.get()->real, 1 + 10 + 11 + 12 + 21);  // the cross of five cells
    // Radius 1.5 reaches (1, 1) at distance about 1.41, so the disk holds 0, 1, 10 and 11; the
    // largest is 11.
    grid.GetDiskMax({0.0, 0.0, 1.5}, out.get());
    EXPECT_EQ(out.get()->real, 11.0);
    // Around (3, 3) with radius 1 only 33, 23 and 32 lie inside the grid; the smallest is 23.
    grid.GetDiskMin({3.0, 3.0, 1.0}, out.get());
    EXPECT_EQ(out.get()->real, 23.0);
    grid.GetDiskMean({0.0, 0.0, 1.0}, out.get());
    EXPECT_EQ(out.get()->real, 11.0 / 3);
    // Radius 5 covers the whole grid, and 32 sits at x = 3, y = 2.
    grid.ValueDiskX({2.0, 2.0, 5.0}, &Val(32.0), out.get());
    EXPECT_EQ(out.get()->real, 3.0);
    grid.ValueDiskY({2.0, 2.0, 5.0}, &Val(32.0), out.get());
    EXPECT_EQ(out.get()->real, 2.0);
    // Only (0, 0), (1, 0) and (0, 1) are within distance 1; (1, 1) is about 1.41 away and keeps
    // 11.
    grid.SetDisk(kDsMultiply, {0.0, 0.0, 1.0}, &Val(-1.0));
    EXPECT_EQ(Describe(grid.GetCell(0, 1, 0)), "-10");
    EXPECT_EQ(Describe(grid.GetCell(0, 1, 1)), "11");
    grid.GetDiskSum({1e300, -1e300, 1e300}, out.get());  // extreme disks clamp safely
    grid.GetDiskSum({NAN, 0.0, 1.0}, out.get());
    EXPECT_EQ(out.get()->real, 0.0);
}

TEST(DsGrid, SetGridRegionCopiesOverlapsFromTheOriginalValues) {
    CDS_Grid grid(4, 4);
    Number(&grid);
    grid.SetGridRegion(kDsSet, &grid, {0, 0, 2, 2}, 1, 1);
    // Each target cell got the value its source cell had before the copy: (2, 2) reads 11 from (1,
    // 1) even though (1, 1) was itself overwritten with 0.
    EXPECT_EQ(Rows(grid), "0,10,20,30|1,0,10,20|2,1,11,21|3,2,12,22");

    Number(&grid);
    grid.SetGridRegion(kDsSet, &grid, {1, 1, 3, 3}, 0, 0);  // the other direction
    // Shifting up and left, (0, 0) takes 11 from (1, 1), while row 3 and column 3 keep their own
    // values.
    EXPECT_EQ(Rows(grid), "11,21,31,30|12,22,32,31|13,23,33,32|3,13,23,33");

    CDS_Grid source(3, 3);
    Number(&source);
    CDS_Grid target(4, 4);
    target.SetGridRegion(kDsSet, &source, {0, 0, 2, 2}, -1, 2);
    // The source's first column is skipped; its second lands at x = 0, and
    // only rows 0 and 1 fit below y = 2.
    EXPECT_EQ(Rows(target), "0,0,0,0|0,0,0,0|10,20,0,0|11,21,0,0");
    // At (3, 3) only the source's (0, 0), holding 0, fits, so adding leaves 0.
    target.SetGridRegion(kDsAdd, &source, {0, 0, 2, 2}, 3, 3);
    EXPECT_EQ(Describe(target.GetCell(0, 3, 3)), "0");
    target.SetGridRegion(kDsSet, &source, {0, 0, 2, 2}, INT32_MIN, INT32_MAX);  // nothing fits
    target.SetGridRegion(kDsSet, nullptr, {0, 0, 2, 2}, 0, 0);
    EXPECT_EQ(Rows(target), "0,0,0,0|0,0,0,0|10,20,0,0|11,21,0,0");
}

TEST(DsGrid, ResizeKeepsTheOverlapAndAssignCopies) {
    CDS_Grid grid(3, 3);
    Number(&grid);
    grid.SetCell(0, kDsSet, 2, 0, &Val("dropped"));
    grid.SetCell(0, kDsSet, 0, 2, &Val("kept"));
    // Going from 3x3 to 2x5 keeps columns 0..1 of rows 0..2, drops column 2 with "dropped", and
    // fills rows 3 and 4 with real 0.
    grid.Resize(2, 5);
    EXPECT_EQ(grid.Width(), 2);
    EXPECT_EQ(grid.Height(), 5);
    EXPECT_EQ(Rows(grid), "0,10|1,11|\"kept\",12|0,0|0,0");
    CDS_Grid copy(1, 1);
    copy.Assign(&grid);
    // Clearing the source to 7 leaves the copy as it was, so Assign copied the cells.
    grid.Clear(&Val(7.0));
    EXPECT_EQ(Rows(copy), "0,10|1,11|\"kept\",12|0,0|0,0");
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Width(), 0);
    EXPECT_EQ(copy.Height(), 0);
    CDS_Grid negative(-2, 3);
    EXPECT_EQ(negative.Width(), 0);
}

TEST(DsGrid, ShuffleIsASeededPermutation) {
    // The state is saved here and restored at the end so the seeds set below do not change the
    // random sequence later tests see.
    RandomState saved = Random_GetState();
    auto shuffled = [](uint32_t seed, double* sum) {
        CDS_Grid grid(3, 2);
        Number(&grid);
        Random_SetSeed(seed);
        grid.Shuffle();
        Val out(0.0);
        grid.GetSum({0, 0, 2, 1}, out.get());
        *sum = out.get()->real;
        return Rows(grid);
    };
    double sum = 0.0;
    std::string once = shuffled(5, &sum);
    EXPECT_EQ(sum, 0 + 1 + 10 + 11 + 20 + 21);  // the same cells, moved
    EXPECT_EQ(shuffled(5, &sum), once);
    EXPECT_NE(once, "0,10,20|1,11,21");
    CDS_Grid empty(0, 5);
    empty.Shuffle();
    Random_SetState(saved);
}
