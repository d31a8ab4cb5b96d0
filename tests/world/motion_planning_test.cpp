// Motion grids on small fixed grids: the breadth-first path search with and
// without diagonals, the cells it leaves behind, rectangles and the limits
// of a grid's size; the step bound of the linear and potential planners on
// one instance in an empty world.  The planners among other instances run
// in games (timed_resources_game_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/path.h"
#include "support/test_world.h"
#include "world/instance.h"
#include "world/motion_planning.h"

namespace {

// A grid of 16-pixel cells drawn as text, one string per row: '#' forbidden.
class GridTest : public ::testing::Test {
protected:
    void TearDown() override { MotionGrid_FreeAll(); }
    int32_t Make(const std::vector<std::string>& rows) {
        int32_t id = MotionGrid_Create(0, 0, static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()),
                                       16, 16);
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                if (rows[y][x] == '#') MotionGrid_AddCell(id, static_cast<int32_t>(x), static_cast<int32_t>(y));
        return id;
    }
    // The path's points as "x,y" texts.
    static std::vector<std::string> Points(const CPath& path) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < path.GetNumber(); ++i)
            out.push_back(std::to_string(int(path.GetPoint(i).x)) + "," + std::to_string(int(path.GetPoint(i).y)));
        return out;
    }
    // Every cell free or forbidden, as the grid was made.
    static bool OnlyFreeAndForbidden(int32_t id) {
        const CGrid* grid = MotionGrid_Data(id);
        for (int32_t x = 0; x < grid->HCells(); ++x)
            for (int32_t y = 0; y < grid->VCells(); ++y)
                if (grid->GetCell(x, y) != kGridCellFree && grid->GetCell(x, y) != kGridCellForbidden) return false;
        return true;
    }
};

TEST_F(GridTest, PathsRunFromTheStartThroughCellCentresToTheGoal) {
    int32_t id = Make({"....",
                       ".##.",
                       "...."});
    CPath path;
    ASSERT_TRUE(MotionGrid_Path(id, &path, 2, 20, 60, 20, false));
    EXPECT_EQ(Points(path), (std::vector<std::string>{"2,20", "8,8", "24,8", "40,8", "56,8", "60,20"}))
        << "traced back from the goal trying left, right, up, down: the way above comes first";
    EXPECT_EQ(path.GetKind(), kPathKindStraight);
    EXPECT_FALSE(path.GetClosed());
    EXPECT_EQ(path.GetPoint(0).speed, 100);
    EXPECT_TRUE(OnlyFreeAndForbidden(id));
    ASSERT_TRUE(MotionGrid_Path(id, &path, 1, 1, 15, 15, true));
    EXPECT_EQ(Points(path), (std::vector<std::string>{"1,1", "15,15"})) << "one cell: the start and the goal";
}

TEST_F(GridTest, DiagonalsShortenThePathButNeverCutACorner) {
    int32_t open = Make({"...",
                         "...",
                         "..."});
    CPath path;
    ASSERT_TRUE(MotionGrid_Path(open, &path, 8, 8, 40, 40, true));
    EXPECT_EQ(Points(path), (std::vector<std::string>{"8,8", "24,24", "40,40"}));
    ASSERT_TRUE(MotionGrid_Path(open, &path, 8, 8, 40, 40, false));
    EXPECT_EQ(path.GetNumber(), 5);
    int32_t id = Make({"...",
                       ".#.",
                       "..."});
    ASSERT_TRUE(MotionGrid_Path(id, &path, 8, 8, 40, 40, true));
    ASSERT_EQ(path.GetNumber(), 5) << "no diagonal step passes the block's corners";
    for (int32_t i = 1; i < path.GetNumber(); ++i) {
        float mx = (path.GetPoint(i - 1).x + path.GetPoint(i).x) / 2, my = (path.GetPoint(i - 1).y + path.GetPoint(i).y) / 2;
        EXPECT_FALSE(mx > 16 && mx < 32 && my > 16 && my < 32) << "segment " << i << " crosses the forbidden cell";
    }
    // Traced back from the goal, the first cell one nearer is a diagonal past
    // a forbidden corner; the path takes the way the search came instead.
    int32_t traced = Make({"....",
                           ".#..",
                           ".#.#",
                           "...."});
    ASSERT_TRUE(MotionGrid_Path(traced, &path, 8, 40, 56, 24, true));
    const CGrid* grid = MotionGrid_Data(traced);
    for (int32_t i = 1; i < path.GetNumber(); ++i) {
        int32_t ax = int32_t(path.GetPoint(i - 1).x) / 16, ay = int32_t(path.GetPoint(i - 1).y) / 16;
        int32_t bx = int32_t(path.GetPoint(i).x) / 16, by = int32_t(path.GetPoint(i).y) / 16;
        if (ax == bx || ay == by) continue;
        EXPECT_EQ(grid->GetCell(ax, by), kGridCellFree) << "step " << i << " cuts a corner";
        EXPECT_EQ(grid->GetCell(bx, ay), kGridCellFree) << "step " << i << " cuts a corner";
    }
    // Two forbidden cells meeting at a corner close the diagonal between them.
    int32_t closed = Make({".#",
                           "#."});
    EXPECT_FALSE(MotionGrid_Path(closed, &path, 8, 8, 24, 24, true));
    EXPECT_TRUE(OnlyFreeAndForbidden(id));
}

TEST_F(GridTest, ABadStartOrGoalLeavesThePathAsItWas) {
    int32_t id = Make({"..#",
                       "..."});
    CPath path;
    path.AddPoint(5, 5, 100);
    struct Case {
        float xs, ys, xg, yg;
    };
    for (const Case& c : {Case{-1, 8, 8, 8}, Case{8, 8, 48, 8}, Case{40, 8, 8, 8}, Case{8, 8, 8, 32}})
        EXPECT_FALSE(MotionGrid_Path(id, &path, c.xs, c.ys, c.xg, c.yg, true)) << c.xs << "," << c.xg;
    EXPECT_EQ(Points(path), (std::vector<std::string>{"5,5"}));
    EXPECT_FALSE(MotionGrid_Path(id, nullptr, 8, 8, 24, 8, false));
    EXPECT_FALSE(MotionGrid_Path(id + 1, &path, 8, 8, 24, 8, false)) << "no such grid";
}

TEST_F(GridTest, RectanglesAndCellsOutsideTheGrid) {
    int32_t id = Make({"....",
                       "....",
                       "...."});
    const CGrid* grid = MotionGrid_Data(id);
    MotionGrid_AddRectangle(id, 40, 40, 17, 17);  // corners in either order: columns and rows 1 to 2
    EXPECT_EQ(grid->GetCell(1, 1), kGridCellForbidden);
    EXPECT_EQ(grid->GetCell(2, 2), kGridCellForbidden);
    EXPECT_EQ(grid->GetCell(3, 2), kGridCellFree);
    MotionGrid_AddRectangle(id, -40, -40, -5, -5);  // wholly above and left: no cell
    EXPECT_EQ(grid->GetCell(0, 0), kGridCellFree);
    MotionGrid_AddRectangle(id, 60, 0, 1000, 1000);  // clipped to the grid
    EXPECT_EQ(grid->GetCell(3, 0), kGridCellForbidden);
    MotionGrid_ClearCell(id, 3, 3);  // cy >= vcells: nothing
    MotionGrid_ClearCell(id, 1, 1);
    EXPECT_EQ(grid->GetCell(1, 1), kGridCellFree);
    MotionGrid_ClearRectangle(id, 0, 0, 63, 47);
    MotionGrid_AddCell(id, 0, 0);
    MotionGrid_ClearAll(id);
    EXPECT_EQ(grid->GetCell(0, 0), kGridCellFree);
    MotionGrid_Destroy(id);
    EXPECT_EQ(MotionGrid_Data(id), nullptr);
    EXPECT_EQ(MotionGrid_Create(0, 0, 1, 1, 1, 1), id) << "the lowest empty slot";
}

TEST_F(GridTest, AGridTooLargeOrWithoutCellsIsNotMade) {
    struct Case {
        int32_t left, hcells, vcells, width;
    };
    for (const Case& c : {Case{0, 65536, 65536, 1}, Case{0, 2147483647, 2147483647, 1}, Case{0, 0, 5, 1},
                          Case{0, 5, -1, 1}, Case{0, 5, 5, 0}, Case{2000000000, 1000, 1, 1000000}})
        EXPECT_EQ(MotionGrid_Create(c.left, 0, c.hcells, c.vcells, c.width, 1), -1) << c.hcells << "x" << c.vcells;
    EXPECT_GE(MotionGrid_Create(0, 0, 4096, 4096, 1, 1), 0) << "the largest grid";
}

TEST_F(GridTest, PotentialSettingsBelowOneBecomeOne) {
    MP_PotentialSettings(0, 0, 0, false);
    PotentialSettings settings = MP_GetPotentialSettings();
    EXPECT_EQ(settings.maxRotation, 1);
    EXPECT_EQ(settings.rotationStep, 1);
    EXPECT_EQ(settings.ahead, 1);
    EXPECT_FALSE(settings.onSpot);
    MP_PotentialSettings(30, 10, 3, true);
}

// One instance at (0, 0) with nothing in its way.
class PlannerTest : public ::testing::Test {
protected:
    void SetUp() override { walker = qmtest::AddTestInstance(100001, 0); }
    void TearDown() override { qmtest::ClearTestInstances(); }
    CInstance* walker = nullptr;
};

TEST_F(PlannerTest, APlannedPathFailsPastItsStepBound) {
    struct Case {
        float x, y;
        bool found;
        int32_t points;
    };
    // At speed 1 the goal kPlannedPathMaxSteps away is reached by the last
    // step allowed; one further, or far away, the path fails with the start
    // and every position it reached.  A goal 5 away is reached by the fifth.
    const float bound = float(kPlannedPathMaxSteps);
    const Case cases[] = {{5, 0, true, 6},
                          {bound, 0, true, kPlannedPathMaxSteps + 1},
                          {bound + 1, 0, false, kPlannedPathMaxSteps + 1},
                          {1e6f, 1e6f, false, kPlannedPathMaxSteps + 1},
                          {1e9f, 1e9f, false, kPlannedPathMaxSteps + 1}};
    for (bool potential : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (potential ? "potential" : "linear") << " to " << c.x << ", " << c.y);
            CPath path;
            const bool found = potential ? MP_PotentialPath(walker, &path, c.x, c.y, 1, 2, kPlannerAnyInstance, false)
                                         : MP_LinearPath(walker, &path, c.x, c.y, 1, kPlannerAnyInstance, false);
            EXPECT_EQ(found, c.found);
            EXPECT_EQ(path.GetNumber(), c.points);
            EXPECT_EQ(walker->GetX(), 0) << "the instance stays where it was";
            EXPECT_EQ(walker->GetY(), 0);
        }
    }
}

}  // namespace
