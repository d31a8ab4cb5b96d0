/*
 * Grid path finding and step-based motion planning for instances. Grids live in a table indexed by
 * id, and each cell holds the forbidden or the free marker; while a search runs, a reached cell
 * holds its step count. CGrid::Path runs a breadth-first Search over the ring queue that all grids
 * share, walks back from the goal with TraceBack, and turns the points into a straight open path
 * through MotionPointList. It then resets the reached cells, so the grid holds only markers
 * between calls. The linear and potential planners move the instance one step at a time, record
 * its positions through PlanPath, and put its position and direction back afterwards.
 */
#include "world/motion_planning.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "foundation/array.h"
#include "foundation/memory_manager.h"
#include "graphics/graphics.h"
#include "resources/path.h"
#include "world/collision.h"
#include "world/command.h"
#include "world/instance.h"

namespace {

// The colours Draw gives forbidden cells and all other cells.
constexpr int kColourForbidden = 255;   // red
constexpr int kColourFree = 32768;      // green
// The speed stored in every control point that MotionPointList adds.
constexpr float kPathPointSpeed = 100;
// The capacity must stay a power of two, because ring indices wrap with & (capacity - 1). Doubling
// keeps it one.
constexpr int32_t kFirstQueueCapacity = 4096;  // a power of two
constexpr double kPi = 3.141592653589793;
constexpr float kFullTurn = 360;
constexpr float kHalfTurn = 180;

// ---- the search queue: a ring of cell indices shared by every search -------------

struct Ring {
    // cells is allocated with MEM_ALLOC and freed on growth or by MotionGrid_FreeAll. head indexes
    // the oldest entry, and count entries follow it, wrapping round.
    int32_t* cells = nullptr;
    int32_t capacity = 0;  // a power of two
    int32_t head = 0, count = 0;
};
// One queue serves every grid's Search and keeps its storage between searches, so only one search
// may run at a time.
Ring g_queue;

// Empties the queue but keeps its storage.
void QueueReset() {
    g_queue.head = 0;
    g_queue.count = 0;
}

void QueuePush(int32_t cell) {
    // When full, the entries are copied in queue order into a block twice the size, and head goes
    // back to 0. With capacity 4, head 3 and count 4, old slots 3, 0, 1, 2 become 0, 1, 2, 3.
    if (g_queue.count == g_queue.capacity) {
        int32_t capacity = g_queue.capacity == 0 ? kFirstQueueCapacity : 2 * g_queue.capacity;
        auto* cells = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * size_t(capacity)));
        for (int32_t i = 0; i < g_queue.count; ++i)
            cells[i] = g_queue.cells[(g_queue.head + i) & (g_queue.capacity - 1)];
        if (g_queue.cells != nullptr) MEM_FREE(g_queue.cells);
        g_queue.cells = cells;
        g_queue.capacity = capacity;
        g_queue.head = 0;
    }
    g_queue.cells[(g_queue.head + g_queue.count) & (g_queue.capacity - 1)] = cell;
    ++g_queue.count;
}

int32_t QueuePop() {
    // Needs count > 0, which Search checks before each pop.
    int32_t cell = g_queue.cells[g_queue.head];
    g_queue.head = (g_queue.head + 1) & (g_queue.capacity - 1);
    --g_queue.count;
    return cell;
}

// Division rounding down, so that a rectangle left of or above the grid
// covers no cell rather than the first one.
int32_t FloorDiv(int64_t a, int32_t b) {
    // a / b truncates toward zero. For a = -5 and b = 10 it gives 0, but the remainder is nonzero
    // and the signs differ, so q becomes -1.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<int32_t>(q);
}

}  // namespace

// Points collected before they become a path's control points in one go.
class MotionPointList {
public:
    // When m_count reaches the storage length, the length is set to 64, or to twice the count
    // after that.
    void Add(float x, float y) {
        if (m_count == m_points.length) m_points.setLength(m_count == 0 ? kFirstPointCapacity : 2 * m_count);
        m_points[m_count++] = {x, y, kPathPointSpeed};
    }
    // Reverses in place. Path uses it because TraceBack collects points from the goal end.
    void Reverse() {
        for (int32_t i = 0, j = m_count - 1; i < j; ++i, --j) std::swap(m_points[i], m_points[j]);
    }
    // The path becomes straight and open, through these points.
    void Into(CPath* path) const {
        path->Clear();
        path->SetKind(kPathKindStraight);
        path->SetClosed(false);
        path->SetPoints(m_points.items, m_count);
    }

private:
    static constexpr int32_t kFirstPointCapacity = 64;
    cARRAY_STRUCTURE<PathControlPoint> m_points;
    int32_t m_count = 0;
};

// m_cellCount is hcells * vcells, which MotionGrid_Create keeps within kGridMaxCells before it
// constructs a grid.
CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight)
    : m_left(left),
      m_top(top),
      m_cellWidth(cellWidth),
      m_cellHeight(cellHeight),
      m_hcells(hcells),
      m_vcells(vcells),
      m_cellCount(hcells * vcells) {
    m_cells = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * size_t(m_cellCount)));
}

CGrid::~CGrid() { MEM_FREE(m_cells); }

void CGrid::ClearAll() {
    for (int32_t i = 0; i < m_cellCount; ++i) m_cells[i] = kGridCellFree;
}

// A cell outside the grid reads as forbidden, so TraceBack can probe the neighbours of edge cells
// without its own bounds checks.
int32_t CGrid::GetCell(int32_t cx, int32_t cy) const {
    if (cx < 0 || cx >= m_hcells || cy < 0 || cy >= m_vcells) return kGridCellForbidden;
    return At(cx, cy);
}

// A write outside the grid is ignored.
void CGrid::SetCell(int32_t cx, int32_t cy, int32_t value) {
    if (cx >= 0 && cx < m_hcells && cy >= 0 && cy < m_vcells) At(cx, cy) = value;
}

// The corners may come in either order. Each axis maps its smaller and larger coordinate to cells
// by floor division of the offset from left or top, in 64 bits, and clamps the result to the grid.
// With left 0 and width 32, x from 40 to 100 covers columns 1 to 3. The function returns false
// when the clamped range is empty, meaning the rectangle lies wholly off the grid.
bool CGrid::CellRange(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* c1, int32_t* r1, int32_t* c2,
                      int32_t* r2) const {
    *c1 = std::max(0, FloorDiv(int64_t(std::min(x1, x2)) - m_left, m_cellWidth));
    *c2 = std::min(m_hcells - 1, FloorDiv(int64_t(std::max(x1, x2)) - m_left, m_cellWidth));
    *r1 = std::max(0, FloorDiv(int64_t(std::min(y1, y2)) - m_top, m_cellHeight));
    *r2 = std::min(m_vcells - 1, FloorDiv(int64_t(std::max(y1, y2)) - m_top, m_cellHeight));
    return *c1 <= *c2 && *r1 <= *r2;
}

// Sets every cell that the rectangle touches, even in part.
void CGrid::FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
    int32_t c1, r1, c2, r2;
    if (!CellRange(x1, y1, x2, y2, &c1, &r1, &c2, &r2)) return;
    for (int32_t cx = c1; cx <= c2; ++cx)
        for (int32_t cy = r1; cy <= r2; ++cy) At(cx, cy) = value;
}

// Covers the cells under the instance's bounding box. Cells that are already forbidden are
// skipped.
void CGrid::AddInstance(CInstance* instance, bool precise) {
    int32_t c1, r1, c2, r2;
    if (!CellRange(instance->GetBBoxLeft(), instance->GetBBoxTop(), instance->GetBBoxRight(),
                   instance->GetBBoxBottom(), &c1, &r1, &c2, &r2))
        return;
    for (int32_t cx = c1; cx <= c2; ++cx) {
        for (int32_t cy = r1; cy <= r2; ++cy) {
            if (At(cx, cy) == kGridCellForbidden) continue;
            // In precise mode, a cell is forbidden only if the instance collides with that cell's
            // room rectangle, which spans width - 1 by height - 1 from its top-left corner.
            if (precise) {
                float x = static_cast<float>(int64_t(m_left) + int64_t(cx) * m_cellWidth);
                float y = static_cast<float>(int64_t(m_top) + int64_t(cy) * m_cellHeight);
                if (!InstanceCollision_Rectangle(instance, x, y, x + m_cellWidth - 1, y + m_cellHeight - 1, true))
                    continue;
            }
            At(cx, cy) = kGridCellForbidden;
        }
    }
}

bool CGrid::CellOf(float x, float y, int32_t* cx, int32_t* cy) const {
    // The division is done in double. The negated test also rejects NaN. Since dx >= 0 here,
    // truncation acts as floor: with left 0 and width 32, x = 40 gives dx = 1.25, so cx = 1.
    double dx = (double(x) - m_left) / m_cellWidth, dy = (double(y) - m_top) / m_cellHeight;
    if (!(dx >= 0 && dx < m_hcells && dy >= 0 && dy < m_vcells)) return false;
    *cx = static_cast<int32_t>(dx);
    *cy = static_cast<int32_t>(dy);
    return true;
}

// Breadth first from the start; true when the goal was reached.  With
// diagonals, a diagonal step is taken only when both cells beside it were
// free and unreached, so the search never cuts a corner.
bool CGrid::Search(int32_t sx, int32_t sy, int32_t gx, int32_t gy, bool allowDiagonal) {
    // Cells by index: (cx, cy) is cx * vcells + cy, so a step in x moves by
    // vcells and a step in y by 1.
    int32_t* cells = m_cells;
    const int32_t v = m_vcells, lastX = m_hcells - 1, lastY = m_vcells - 1;
    const int32_t goal = gx * v + gy;
    QueueReset();
    // The start cell is marked 1, and every reached cell gets its parent's value + 1, so marks are
    // positive and the step count is the mark minus 1. A reached cell is no longer free, so it is
    // never queued twice.
    cells[sx * v + sy] = 1;
    QueuePush(sx * v + sy);
    while (g_queue.count > 0) {
        int32_t cell = QueuePop();
        // The search returns with the marks still in place, because TraceBack reads them.
        if (cell == goal) return true;
        // Turns the index back into (cx, cy).
        int32_t cx = cell / v, cy = cell - cx * v;
        int32_t d = cells[cell] + 1;
        // The edge flags stop an index from wrapping into the next column. For example, cell - 1
        // at cy = 0 would be the last row of the previous column.
        bool hasLeft = cx > 0, hasRight = cx < lastX, hasUp = cy > 0, hasDown = cy < lastY;
        // All eight neighbours are tested before any of them is marked. The diagonal checks
        // therefore see the cells as they were before this cell reached its orthogonal neighbours.
        auto open = [&](bool inside, int32_t at) { return inside && cells[at] == kGridCellFree; };
        bool left = open(hasLeft, cell - v), right = open(hasRight, cell + v);
        bool up = open(hasUp, cell - 1), down = open(hasDown, cell + 1);
        bool downLeft = open(hasLeft && hasDown, cell - v + 1), upLeft = open(hasLeft && hasUp, cell - v - 1);
        bool downRight = open(hasRight && hasDown, cell + v + 1), upRight = open(hasRight && hasUp, cell + v - 1);
        auto reach = [&](int32_t at) {
            cells[at] = d;
            QueuePush(at);
        };
        if (left) reach(cell - v);
        if (right) reach(cell + v);
        if (up) reach(cell - 1);
        if (down) reach(cell + 1);
        // Without diagonals the search moves in four directions only.
        if (!allowDiagonal) continue;
        if (downLeft && down && left) reach(cell - v + 1);
        if (upLeft && up && left) reach(cell - v - 1);
        if (downRight && down && right) reach(cell + v + 1);
        if (upRight && up && right) reach(cell + v - 1);
    }
    // The queue ran empty, so the goal cannot be reached from the start.
    return false;
}

// From the goal back to the start through cells one nearer each time.  A
// diagonal step back needs both cells beside it open, as the search did:
// the cell that reached this one always qualifies, and no other may lead
// the path across a forbidden corner.
void CGrid::TraceBack(MotionPointList* points, int32_t sx, int32_t sy, int32_t gx, int32_t gy, bool allowDiagonal) {
    struct Step {
        int32_t dx, dy;
    };
    // The first neighbour holding the wanted mark wins, in the order left, right, up, down. Ties
    // between equally near cells go by this order.
    static const Step kOrthogonal[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static const Step kDiagonal[] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    int32_t cx = gx, cy = gy;
    while (cx != sx || cy != sy) {
        // The start cell holds 1, so the walk ends there.
        int32_t want = At(cx, cy) - 1;
        bool moved = false;
        for (const Step& s : kOrthogonal) {
            if (GetCell(cx + s.dx, cy + s.dy) != want) continue;
            cx += s.dx;
            cy += s.dy;
            moved = true;
            break;
        }
        // Diagonals are tried only when no orthogonal neighbour matched. The loop stops once a
        // move is made.
        for (int i = 0; allowDiagonal && !moved && i < 4; ++i) {
            const Step& s = kDiagonal[i];
            if (GetCell(cx + s.dx, cy + s.dy) != want || GetCell(cx + s.dx, cy) == kGridCellForbidden ||
                GetCell(cx, cy + s.dy) == kGridCellForbidden)
                continue;
            cx += s.dx;
            cy += s.dy;
            moved = true;
        }
        if (!moved) return;  // cannot happen: the cell that reached this one is one nearer
        // The start cell's centre is not added, and the goal cell's centre never is. Path adds the
        // exact start and goal points instead.
        if (cx == sx && cy == sy) break;
        // Each point is a cell centre, using integer halves. With left 0, width 32 and cx = 2, x
        // is 80.
        points->Add(static_cast<float>(m_left + cx * m_cellWidth + m_cellWidth / 2),
                    static_cast<float>(m_top + cy * m_cellHeight + m_cellHeight / 2));
    }
}

// Every positive value is a mark written by Search, and each one becomes free again.
void CGrid::ResetReached() {
    for (int32_t i = 0; i < m_cellCount; ++i)
        if (m_cells[i] > 0) m_cells[i] = kGridCellFree;
}

bool CGrid::Path(CPath* path, float xstart, float ystart, float xgoal, float ygoal, bool allowDiagonal) {
    if (path == nullptr) return false;
    QueueReset();
    int32_t sx, sy, gx, gy;
    // Start and goal must both be inside the grid and not forbidden. Otherwise the path is left
    // untouched.
    if (!CellOf(xstart, ystart, &sx, &sy) || At(sx, sy) == kGridCellForbidden) return false;
    if (!CellOf(xgoal, ygoal, &gx, &gy) || At(gx, gy) == kGridCellForbidden) return false;
    bool found = Search(sx, sy, gx, gy, allowDiagonal);
    if (found) {
        MotionPointList points;
        // When start and goal share a cell, Search stops at its first pop and TraceBack adds
        // nothing, so the path is just the start and the goal.
        points.Add(xgoal, ygoal);
        TraceBack(&points, sx, sy, gx, gy, allowDiagonal);
        points.Add(xstart, ystart);
        points.Reverse();
        points.Into(path);
    }
    // This runs whether or not the search succeeded, so the next search finds only markers. On
    // failure the path is unchanged.
    ResetReached();
    return found;
}

void CGrid::Draw() const {
    for (int32_t cx = 0; cx < m_hcells; ++cx) {
        for (int32_t cy = 0; cy < m_vcells; ++cy) {
            // Each cell is drawn from its top-left corner to one full cell width and height
            // further, coloured by whether it is forbidden.
            int colour = At(cx, cy) == kGridCellForbidden ? kColourForbidden : kColourFree;
            float x = static_cast<float>(m_left + cx * m_cellWidth), y = static_cast<float>(m_top + cy * m_cellHeight);
            GR_Draw_Rectangle_Color(x, y, x + m_cellWidth, y + m_cellHeight, colour, colour, colour, colour, false);
        }
    }
}

// ---- the grid table ---------------------------------------------------------------------

namespace {

// A grid's id is its slot index. A destroyed slot holds null and is reused by the next create.
struct GridTable {
    CGrid** grids = nullptr;
    int32_t count = 0;
};
GridTable g_grids;

}  // namespace

int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                          int32_t cellHeight) {
    // Sizes must be at least 1. The cell count is checked in 64 bits so it cannot overflow.
    if (hcells < 1 || vcells < 1 || cellWidth < 1 || cellHeight < 1) return -1;
    if (int64_t(hcells) * vcells > kGridMaxCells) return -1;
    // Every room coordinate of a cell must fit in 32 bits.
    if (int64_t(hcells) * cellWidth + std::abs(int64_t(left)) > INT32_MAX ||
        int64_t(vcells) * cellHeight + std::abs(int64_t(top)) > INT32_MAX)
        return -1;
    CGrid* grid = new CGrid(left, top, hcells, vcells, cellWidth, cellHeight);
    // The first null slot is taken. If there is none, the table grows by one slot.
    int32_t id = 0;
    while (id < g_grids.count && g_grids.grids[id] != nullptr) ++id;
    if (id == g_grids.count) {
        g_grids.grids = static_cast<CGrid**>(
            MemoryManager::ReAlloc(g_grids.grids, sizeof(CGrid*) * size_t(id + 1), __FILE__, __LINE__));
        g_grids.count = id + 1;
    }
    g_grids.grids[id] = grid;
    return id;
}

// An id that is out of range or destroyed gives null, so every MotionGrid_* wrapper ignores it.
CGrid* MotionGrid_Data(int32_t id) { return id >= 0 && id < g_grids.count ? g_grids.grids[id] : nullptr; }

void MotionGrid_Destroy(int32_t id) {
    CGrid* grid = MotionGrid_Data(id);
    if (grid == nullptr) return;
    delete grid;
    // The slot is cleared for reuse, and the table is never shrunk.
    g_grids.grids[id] = nullptr;
}

void MotionGrid_ClearAll(int32_t id) {
    if (CGrid* grid = MotionGrid_Data(id)) grid->ClearAll();
}
void MotionGrid_ClearCell(int32_t id, int32_t cx, int32_t cy) {
    if (CGrid* grid = MotionGrid_Data(id)) grid->ClearCell(cx, cy);
}
void MotionGrid_ClearRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (CGrid* grid = MotionGrid_Data(id)) grid->ClearRectangle(x1, y1, x2, y2);
}
void MotionGrid_AddCell(int32_t id, int32_t cx, int32_t cy) {
    if (CGrid* grid = MotionGrid_Data(id)) grid->AddCell(cx, cy);
}
void MotionGrid_AddRectangle(int32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (CGrid* grid = MotionGrid_Data(id)) grid->AddRectangle(x1, y1, x2, y2);
}
void MotionGrid_AddInstance(int32_t id, CInstance* instance, bool precise) {
    CGrid* grid = MotionGrid_Data(id);
    if (grid != nullptr && instance != nullptr) grid->AddInstance(instance, precise);
}
bool MotionGrid_Path(int32_t id, CPath* path, float xstart, float ystart, float xgoal, float ygoal,
                     bool allowDiagonal) {
    CGrid* grid = MotionGrid_Data(id);
    return grid != nullptr && grid->Path(path, xstart, ystart, xgoal, ygoal, allowDiagonal);
}
void MotionGrid_Draw(int32_t id) {
    if (CGrid* grid = MotionGrid_Data(id)) grid->Draw();
}

// Deletes every grid, including null slots, and frees the table and the shared queue, leaving both
// empty. The next search starts again at capacity 4096.
void MotionGrid_FreeAll() {
    for (int32_t i = 0; i < g_grids.count; ++i) delete g_grids.grids[i];
    if (g_grids.grids != nullptr) MEM_FREE(g_grids.grids);
    g_grids = GridTable();
    if (g_queue.cells != nullptr) MEM_FREE(g_queue.cells);
    g_queue = Ring();
}

// ---- the planners -------------------------------------------------------------------------

namespace {

// Shared by every potential step. MP_PotentialSettings replaces the values.
PotentialSettings g_potential = {30, 10, 3, true};

// The direction from one point to another, in degrees 0..360, as the
// instance's own direction is.
float DirectionTo(double x1, double y1, double x2, double y2) {
    // Screen y grows downward, so the math angle is negated into 0..360. (1, -1) gives -45, so 45.
    // (1, 1) gives 45, so 315. (-1, 0) gives 180.
    double dx = x2 - x1, dy = y2 - y1;
    if (dx == 0) return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
    double d = std::atan2(dy, dx) * 180.0 / kPi;
    return static_cast<float>(d > 0 ? 360 - d : -d);
}

bool IsFree(CInstance* instance, float x, float y, int32_t obj, bool checkAll) {
    // For kPlannerAnyInstance, checkAll picks Command_PlaceEmpty and otherwise Command_PlaceFree.
    // For a given obj, the place is free when the instance would not meet obj there.
    if (obj == kPlannerAnyInstance)
        return checkAll ? Command_PlaceEmpty(instance, x, y) : Command_PlaceFree(instance, x, y);
    return !Command_PlaceMeeting(instance, x, y, obj);
}

void MoveTo(CInstance* instance, float x, float y) {
    // The direction is set first, because DirectionTo reads the position before the move.
    instance->SetDirection(DirectionTo(instance->GetX(), instance->GetY(), x, y));
    instance->SetPosition(x, y);
}

// An angle brought into 0..360.
float Wrapped(float angle) {
    // fmod keeps the sign of its input, so -30 becomes 330 and 725 becomes 5.
    float a = std::fmod(angle, kFullTurn);
    return a < 0 ? a + kFullTurn : a;
}

// Steps with `step` until the goal is reached, adding each position to the
// path; fails when a step leaves the instance where it was short of the
// goal, (limit > 0) when the path grows longer than the limit, or when the
// goal is not reached within kPlannedPathMaxSteps steps.  The instance's
// position and direction are restored.
template <typename StepFunction>
bool PlanPath(CInstance* instance, CPath* path, float x, float y, double limit, StepFunction step) {
    float x0 = instance->GetX(), y0 = instance->GetY(), direction = instance->GetDirection();
    MotionPointList points;
    // The path always begins at the instance's own position.
    points.Add(x0, y0);
    double length = 0;
    bool found = false;
    for (int32_t steps = 0; steps < kPlannedPathMaxSteps; ++steps) {
        float px = instance->GetX(), py = instance->GetY();
        bool reached = step();
        float nx = instance->GetX(), ny = instance->GetY();
        bool moved = nx != px || ny != py;
        // A step that neither moves nor ends on the goal ends the plan, including a potential step
        // that only turns. A step already at the goal returns reached without moving and is
        // accepted.
        if (!moved && !(nx == x && ny == y)) break;
        // The length counts the distance actually moved, which is checked against the limit.
        length += std::hypot(double(nx) - px, double(ny) - py);
        if (limit > 0 && length > limit) break;
        if (reached) {
            found = true;
            break;
        }
        points.Add(nx, ny);
    }
    // The exact goal is added once, after the loop. The path gets the collected points even when
    // planning fails.
    if (found) points.Add(x, y);
    points.Into(path);
    instance->SetPosition(x0, y0);
    instance->SetDirection(direction);
    return found;
}

}  // namespace

bool MP_LinearStep(CInstance* instance, float x, float y, float speed, int32_t obj, bool checkAll) {
    float ix = instance->GetX(), iy = instance->GetY();
    if (ix == x && iy == y) return true;
    double dx = double(x) - ix, dy = double(y) - iy;
    // At (0, 0) with goal (30, 40) and speed 10, the distance is 50, so the target is (6, 8).
    double distance = std::hypot(dx, dy);
    bool reached = speed >= distance;
    float tx = reached ? x : static_cast<float>(ix + speed * dx / distance);
    float ty = reached ? y : static_cast<float>(iy + speed * dy / distance);
    // The answer is whether the goal was within this step's reach, even if the place was blocked
    // and nothing moved. PlanPath checks for movement before it trusts that answer.
    if (IsFree(instance, tx, ty, obj, checkAll)) MoveTo(instance, tx, ty);
    return reached;
}

bool MP_LinearPath(CInstance* instance, CPath* path, float x, float y, float speed, int32_t obj, bool checkAll) {
    // The negated test also rejects a NaN speed. A limit of 0 leaves the path length unbounded.
    if (path == nullptr || !(speed > 0)) return false;
    return PlanPath(instance, path, x, y, 0, [&] { return MP_LinearStep(instance, x, y, speed, obj, checkAll); });
}

bool MP_PotentialStep(CInstance* instance, float x, float y, float speed, int32_t obj, bool checkAll) {
    float ix = instance->GetX(), iy = instance->GetY();
    if (ix == x && iy == y) return true;
    // Within one step of the goal, the instance jumps onto it if the place is free. Either way the
    // step reports reached.
    if (speed >= std::hypot(double(x) - ix, double(y) - iy)) {
        if (IsFree(instance, x, y, obj, checkAll)) MoveTo(instance, x, y);
        return true;
    }
    float toward = DirectionTo(ix, iy, x, y);
    float current = Wrapped(instance->GetDirection());
    auto attempt = [&](float a) {
        float difference = std::fabs(Wrapped(a) - current);
        // Takes the shorter way round, so a difference of 350 counts as 10.
        if (difference > kHalfTurn) difference = kFullTurn - difference;
        // With maxRotation 30 and step 10, heading 0 and the goal at 90, no angle passes until k =
        // 60. Then toward - k = 30 passes, and the instance moves at 30 degrees.
        if (difference > g_potential.maxRotation) return false;
        double radians = a * kPi / 180.0;
        // uy is negated for screen y, to match DirectionTo.
        double ux = std::cos(radians), uy = -std::sin(radians);
        // A move is rejected when either the point ahead times the speed away, or the next
        // position, is blocked.
        float aheadX = static_cast<float>(ix + g_potential.ahead * speed * ux);
        float aheadY = static_cast<float>(iy + g_potential.ahead * speed * uy);
        float nx = static_cast<float>(ix + speed * ux), ny = static_cast<float>(iy + speed * uy);
        if (!IsFree(instance, aheadX, aheadY, obj, checkAll) || !IsFree(instance, nx, ny, obj, checkAll))
            return false;
        instance->SetDirection(Wrapped(a));
        instance->SetPosition(nx, ny);
        return true;
    };
    for (float k = 0; k < kHalfTurn; k += g_potential.rotationStep)
        if (attempt(toward - k) || attempt(toward + k)) return false;
    // This turns without moving, so PlanPath sees no movement and ends the plan.
    if (g_potential.onSpot) instance->SetDirection(Wrapped(instance->GetDirection() + g_potential.maxRotation));
    return false;
}

bool MP_PotentialPath(CInstance* instance, CPath* path, float x, float y, float speed, float factor, int32_t obj,
                      bool checkAll) {
    if (path == nullptr || factor < 1 || !(speed > 0)) return false;
    // The path may grow to factor times the straight distance: with distance 100 and factor 2,
    // that is up to 200.
    double limit = factor * std::hypot(double(x) - instance->GetX(), double(y) - instance->GetY());
    if (!(limit > 0)) limit = -1;  // at the goal already: nothing to bound
    return PlanPath(instance, path, x, y, limit,
                    [&] { return MP_PotentialStep(instance, x, y, speed, obj, checkAll); });
}

// Each value is at least 1, so the angle loop in MP_PotentialStep always advances and ends.
void MP_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot) {
    g_potential.maxRotation = maxRotation < 1 ? 1 : maxRotation;
    g_potential.rotationStep = rotationStep < 1 ? 1 : rotationStep;
    g_potential.ahead = ahead < 1 ? 1 : ahead;
    g_potential.onSpot = onSpot;
}

// Returns a copy of the current settings.
PotentialSettings MP_GetPotentialSettings() { return g_potential; }
