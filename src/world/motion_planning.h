#pragma once
// Motion planning: moving an instance towards a goal around other instances.
//   - a linear planner steps straight at the goal and stops at an obstacle;
//   - a potential-field planner turns away from obstacles within set limits;
//   - grids of cells (CGrid) on which a breadth-first search finds a path
//     around forbidden cells.
// Each planner either takes one step (moving the instance) or computes a
// whole path into a path resource, leaving the instance where it was.
//
// Obstacles: obj = -3 means any instance (checkAll chooses between any
// instance and solid instances only); any other obj asks for instances of
// that object (or that instance id).
#include <cstdint>

class CInstance;
class CPath;
class MotionPointList;

// A cell holds 0 when free, -1 when forbidden, and during a search the
// search distance (1 at the start) of a reached cell.
constexpr int32_t kGridCellFree = 0;
constexpr int32_t kGridCellForbidden = -1;
// The most cells one grid may have (64 MB of cells): a grid asked for with
// more, or with a product that does not fit, is not made.
constexpr int64_t kGridMaxCells = int64_t(1) << 24;

class CGrid {
public:
    // The caller has checked the sizes (MotionGrid_Create).
    CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    void ClearAll();
    void ClearCell(int32_t cx, int32_t cy) { SetCell(cx, cy, kGridCellFree); }
    void AddCell(int32_t cx, int32_t cy) { SetCell(cx, cy, kGridCellForbidden); }
    // Room coordinates; the cells the rectangle touches.
    void ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { FillRectangle(x1, y1, x2, y2, kGridCellFree); }
    void AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        FillRectangle(x1, y1, x2, y2, kGridCellForbidden);
    }
    // Forbids the cells the instance's bounding box covers; with precise,
    // only those whose rectangle the instance really meets.
    void AddInstance(CInstance* instance, bool precise);
    // A path of cell centres from the start to the goal into `path`
    // (straight, open, speed 100).  False, the path unchanged, when either
    // point lies outside the grid or on a forbidden cell, or no way exists.
    bool Path(CPath* path, float xstart, float ystart, float xgoal, float ygoal, bool allowDiagonal);
    // Each cell as a filled rectangle: red when forbidden, green otherwise.
    void Draw() const;

    int32_t GetCell(int32_t cx, int32_t cy) const;
    int32_t HCells() const { return m_hcells; }
    int32_t VCells() const { return m_vcells; }

private:
    void SetCell(int32_t cx, int32_t cy, int32_t value);
    void FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    // The cell range a rectangle in room coordinates covers; false when none.
    bool CellRange(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* c1, int32_t* r1, int32_t* c2,
                   int32_t* r2) const;
    bool CellOf(float x, float y, int32_t* cx, int32_t* cy) const;
    int32_t& At(int32_t cx, int32_t cy) { return m_cells[int64_t(cx) * m_vcells + cy]; }
    int32_t At(int32_t cx, int32_t cy) const { return m_cells[int64_t(cx) * m_vcells + cy]; }
    bool Search(int32_t sx, int32_t sy, int32_t gx, int32_t gy, bool allowDiagonal);
    void TraceBack(MotionPointList* points, int32_t sx, int32_t sy, int32_t gx, int32_t gy, bool allowDiagonal);
    // Every reached cell back to free; forbidden cells stay.
    void ResetReached();

    int32_t m_left, m_top, m_cellWidth, m_cellHeight, m_hcells, m_vcells;
    int32_t* m_cells;  // hcells x vcells, cell (cx, cy) at cx * vcells + cy
    int32_t m_cellCount;
};

// ---- the grid table (the mp_grid_* built-ins) --------------------------------------
// A bad id or an empty slot makes each do nothing (the path: false).

// The id of a new grid with all cells free (the lowest empty slot); -1 when
// a count or cell size is below 1 or the grid would have too many cells.
int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                          int32_t cellHeight);
void MotionGrid_Destroy(int32_t id);
CGrid* MotionGrid_Data(int32_t id);
void MotionGrid_ClearAll(int32_t id);
void MotionGrid_ClearCell(int32_t id, int32_t cx, int32_t cy);
void MotionGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MotionGrid_AddCell(int32_t id, int32_t cx, int32_t cy);
void MotionGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MotionGrid_AddInstance(int32_t id, CInstance* instance, bool precise);
bool MotionGrid_Path(int32_t id, CPath* path, float xstart, float ystart, float xgoal, float ygoal,
                     bool allowDiagonal);
void MotionGrid_Draw(int32_t id);
// Deletes every grid (end of the game).
void MotionGrid_FreeAll();

// ---- the planners ----------------------------------------------------------------

// The object number meaning any instance.
constexpr int32_t kPlannerAnyInstance = -3;

// True when the instance reached (x, y) (whether or not the last step was free).
bool MP_LinearStep(CInstance* instance, float x, float y, float speed, int32_t obj, bool checkAll);
// The most steps a linear or potential path may take: a goal not reached by
// then fails the path, as a blocked step does.  Nothing else stops one
// towards a goal far away (1e9 at step size 1) short of tens of millions of
// steps, a point each; this many cross a 10000-pixel room diagonally at step
// size 1 seven times over.
constexpr int32_t kPlannedPathMaxSteps = 100000;
// False without a path or with speed not above 0; fails as soon as a step is
// blocked short of the goal, or the path needs more than kPlannedPathMaxSteps
// steps.
bool MP_LinearPath(CInstance* instance, CPath* path, float x, float y, float speed, int32_t obj, bool checkAll);
bool MP_PotentialStep(CInstance* instance, float x, float y, float speed, int32_t obj, bool checkAll);
// False without a path, with factor below 1 or speed not above 0; fails as
// soon as the path grows longer than factor x the straight distance, or
// needs more than kPlannedPathMaxSteps steps.
bool MP_PotentialPath(CInstance* instance, CPath* path, float x, float y, float speed, float factor, int32_t obj,
                      bool checkAll);
// Maximum rotation per step, rotation step (degrees), look-ahead (steps):
// values below 1 become 1; rotate on the spot.
void MP_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);

struct PotentialSettings {
    float maxRotation, rotationStep, ahead;
    bool onSpot;
};
PotentialSettings MP_GetPotentialSettings();
