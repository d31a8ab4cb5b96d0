/*
 * Implements the ds_grid table: cells live in m_width column arrays of m_height cells, so cell (x,
 * y) is cell y of column x. Every area operation runs through ForEach, which walks columns from
 * the lowest and each column from row 0. AreaOf first turns a rectangle or disk into clamped
 * Bounds plus a Contains test, then Statistic, Search or SetArea does the per-cell work; the
 * public rectangle and disk methods only pick the shape and which result to keep. SetGridRegion
 * copies between grids in 64-bit coordinates, and the string form is read into separate columns
 * that replace the grid only once the whole text checks out.
 */
#include "foundation/ds_grid.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/console.h"
#include "foundation/random.h"
#include "foundation/stream.h"

namespace {

// The bounds of a visited area: columns x0..x1, rows y0..y1 (empty when x0 > x1 or y0 > y1).
struct Bounds {
    int32_t x0, x1, y0, y1;
};

// A rectangle needs no per-cell test, because RectBounds already gives exactly its cells, so
// Contains accepts every cell inside the bounds.
struct RectArea {
    Bounds bounds;
    bool Contains(int32_t, int32_t) const { return true; }
};

// A disk is visited over its clamped bounding box, and Contains keeps only cells within r of the
// centre. For xm = 2.5, ym = 0, r = 1 the box covers columns 1 to 4, but on row 0 only columns 2
// and 3 pass (dx^2 = 0.25); column 1 gives 2.25 and fails.
struct DiskArea {
    Bounds bounds;
    DsGridDisk disk;
    bool Contains(int32_t x, int32_t y) const {
        double dx = x - disk.xm;
        double dy = y - disk.ym;
        return dx * dx + dy * dy <= disk.r * disk.r;
    }
};

// Orders each pair of corners and clamps them to the grid: corners (5, 2) and (1, 8) on a 4 x 6
// grid give columns 1..3 and rows 2..5. A rectangle wholly outside, such as columns 10..12 on that
// grid, gives x0 = 10 > x1 = 3 and visits nothing.
Bounds RectBounds(const DsGridRect& rect, int32_t width, int32_t height) {
    return {std::max(0, std::min(rect.x1, rect.x2)), std::min(width - 1, std::max(rect.x1, rect.x2)),
            std::max(0, std::min(rect.y1, rect.y2)), std::min(height - 1, std::max(rect.y1, rect.y2))};
}

// A double bound clamped into lo..hi before it becomes an integer (a NaN gives lo).
int32_t ClampToInt(double value, int32_t lo, int32_t hi) {
    if (!(value > lo)) return lo;
    if (value > hi) return hi;
    // Only reached with lo < value <= hi; the callers pass floor or ceil results, so the cast
    // drops no fraction.
    return static_cast<int32_t>(value);
}

RectArea AreaOf(const DsGridRect& rect, int32_t width, int32_t height) { return {RectBounds(rect, width, height)}; }

DiskArea AreaOf(const DsGridDisk& disk, int32_t width, int32_t height) {
    // The low bound is clamped to 0..width and the high bound to -1..width - 1, so a disk wholly
    // left or right of the grid gets x0 > x1: for xm = -5, r = 1, x0 is 0 and x1 is -1.
    Bounds b{ClampToInt(std::floor(disk.xm - disk.r), 0, width), ClampToInt(std::ceil(disk.xm + disk.r), -1, width - 1),
             ClampToInt(std::floor(disk.ym - disk.r), 0, height), ClampToInt(std::ceil(disk.ym + disk.r), -1, height - 1)};
    return {b, disk};
}

// Each enumerator indexes the matching entry of the results arrays in Statistic and Search, so its
// order must match those arrays.
enum Statistic { kSum, kMax, kMin, kMean };
enum SearchResult { kExists, kColumn, kRow };

void ReportOutside(const char* verb, int32_t gridId, int32_t x, int32_t y, int32_t width, int32_t height) {
    dbg_csol.Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", gridId, verb, x, y, width, height);
}

}  // namespace

// ---- size and cells --------------------------------------------------------------------------

bool DsGrid_SizeAllowed(double width, double height) {
    // Sizes are taken to the nearest integer (halves to even) by the callers.
    width = std::nearbyint(width);
    height = std::nearbyint(height);
    // The comparison is false for NaN as well as for negatives, so both are refused; infinity
    // fails the next test.
    if (!(width >= 0 && height >= 0)) return false;  // negative or NaN
    if (width > static_cast<double>(kDsGridMaxCells) || height > static_cast<double>(kDsGridMaxCells)) return false;
    // Each side counts as at least 1, so 0 x 2^25 passes, while 6000 x 6000 (36,000,000 cells) is
    // refused against 2^25 = 33,554,432.
    return std::max(width, 1.0) * std::max(height, 1.0) <= static_cast<double>(kDsGridMaxCells);
}

CDS_Grid::CDS_Grid(int32_t width, int32_t height) { Resize(width, height); }

CDS_Grid::~CDS_Grid() { delete[] m_columns; }

void CDS_Grid::Resize(int32_t width, int32_t height) {
    width = std::max(0, width);
    height = std::max(0, height);
    // With an unchanged width the column array is kept and only heights change. Otherwise the
    // first min(old, new) columns are swapped into the new array, so their cells survive without
    // copying.
    if (width != m_width) {
        // Columns beyond the new width go with the old array (their texts freed).
        auto* columns = width > 0 ? new DsCellArray[width] : nullptr;
        for (int32_t x = 0; x < std::min(width, m_width); ++x) columns[x].Swap(m_columns[x]);
        delete[] m_columns;
        m_columns = columns;
    }
    // Only columns whose capacity differs from the new height are resized.
    for (int32_t x = 0; x < width; ++x) {
        if (m_columns[x].capacity != height) m_columns[x].Resize(height);
    }
    m_width = width;
    m_height = height;
}

void CDS_Grid::Assign(const CDS_Grid* other) {
    if (other == this) return;
    if (other == nullptr) {
        Resize(0, 0);
        return;
    }
    // Resize first gives every column the other's height, so each CopyFrom fills a column of
    // matching size.
    Resize(other->m_width, other->m_height);
    for (int32_t x = 0; x < m_width; ++x) m_columns[x].CopyFrom(other->m_columns[x]);
}

void CDS_Grid::Clear(const ScriptValue* value) {
    for (int32_t x = 0; x < m_width; ++x) {
        for (int32_t y = 0; y < m_height; ++y) DsValue::Set(CellAt(x, y), value);
    }
}

bool CDS_Grid::SetCell(int32_t gridId, int32_t operation, int32_t x, int32_t y, const ScriptValue* value) {
    if (!Inside(x, y)) {
        // An out-of-range write is reported but answers true, since false means a cell refused by
        // DsValue::Apply.
        ReportOutside("writing", gridId, x, y, m_width, m_height);
        return true;
    }
    return DsValue::Apply(operation, CellAt(x, y), value);
}

const ScriptValue* CDS_Grid::GetCell(int32_t gridId, int32_t x, int32_t y) const {
    if (!Inside(x, y)) {
        ReportOutside("reading", gridId, x, y, m_width, m_height);
        return nullptr;
    }
    return CellAt(x, y);
}

// ---- areas -----------------------------------------------------------------------------------

template <typename Area, typename Visit>
void CDS_Grid::ForEach(const Area& area, Visit f) const {
    // Returns at the first cell whose visitor answers true; cells inside the bounds that fail
    // Contains never reach f.
    const Bounds& b = area.bounds;
    for (int32_t x = b.x0; x <= b.x1; ++x) {
        for (int32_t y = b.y0; y <= b.y1; ++y) {
            if (area.Contains(x, y) && f(x, y, CellAt(x, y))) return;
        }
    }
}

template <typename Shape>
void CDS_Grid::Statistic(const Shape& shape, int which, ScriptValue* out) const {
    double sum = 0.0, max = kDsGridMaxStart, min = kDsGridMinStart;
    int64_t count = 0;
    ForEach(AreaOf(shape, m_width, m_height), [&](int32_t, int32_t, const ScriptValue* cell) {
        // Cells that are not VALUE_REAL, such as strings, are neither summed nor counted, and the
        // visitor never stops early.
        if (cell->kind != VALUE_REAL) return false;
        sum += cell->real;
        max = std::max(max, cell->real);
        min = std::min(min, cell->real);
        ++count;
        return false;
    });
    // Reals 2 and 4 with one string cell give sum 6, count 2 and mean 3. The mean is 0 when count
    // is 0, and which picks one entry of this array in Statistic order.
    double results[] = {sum, max, min, count > 0 ? sum / static_cast<double>(count) : 0.0};
    ScriptValue_SetReal(out, results[which]);
}

template <typename Shape>
void CDS_Grid::Search(const Shape& shape, const ScriptValue* value, int which, ScriptValue* out) const {
    // All three results stay 0 without a match, so only kExists tells a miss from a match at
    // column or row 0.
    double results[] = {0.0, 0.0, 0.0};
    ForEach(AreaOf(shape, m_width, m_height), [&](int32_t x, int32_t y, const ScriptValue* cell) {
        if (DsValue::Compare(cell, value) != 0) return false;
        results[kExists] = 1.0;
        results[kColumn] = x;
        results[kRow] = y;
        // Returning true stops ForEach, so the first match in column-major order is the one
        // reported.
        return true;
    });
    ScriptValue_SetReal(out, results[which]);
}

template <typename Shape>
bool CDS_Grid::SetArea(const Shape& shape, int32_t operation, const ScriptValue* value) {
    bool applied = true;
    ForEach(AreaOf(shape, m_width, m_height), [&](int32_t, int32_t, ScriptValue* cell) {
        // Apply is evaluated before the &&, so every cell is still written after a refusal;
        // applied only remembers that one happened.
        applied = DsValue::Apply(operation, cell, value) && applied;
        return false;
    });
    return applied;
}

bool CDS_Grid::SetRegion(int32_t op, const DsGridRect& rect, const ScriptValue* v) { return SetArea(rect, op, v); }
void CDS_Grid::GetSum(const DsGridRect& rect, ScriptValue* out) const { Statistic(rect, kSum, out); }
void CDS_Grid::GetMax(const DsGridRect& rect, ScriptValue* out) const { Statistic(rect, kMax, out); }
void CDS_Grid::GetMin(const DsGridRect& rect, ScriptValue* out) const { Statistic(rect, kMin, out); }
void CDS_Grid::GetMean(const DsGridRect& rect, ScriptValue* out) const { Statistic(rect, kMean, out); }
void CDS_Grid::ValueExists(const DsGridRect& rect, const ScriptValue* v, ScriptValue* out) const {
    Search(rect, v, kExists, out);
}
void CDS_Grid::ValueX(const DsGridRect& rect, const ScriptValue* v, ScriptValue* out) const {
    Search(rect, v, kColumn, out);
}
void CDS_Grid::ValueY(const DsGridRect& rect, const ScriptValue* v, ScriptValue* out) const {
    Search(rect, v, kRow, out);
}

bool CDS_Grid::SetDisk(int32_t op, const DsGridDisk& disk, const ScriptValue* v) { return SetArea(disk, op, v); }
void CDS_Grid::GetDiskSum(const DsGridDisk& disk, ScriptValue* out) const { Statistic(disk, kSum, out); }
void CDS_Grid::GetDiskMax(const DsGridDisk& disk, ScriptValue* out) const { Statistic(disk, kMax, out); }
void CDS_Grid::GetDiskMin(const DsGridDisk& disk, ScriptValue* out) const { Statistic(disk, kMin, out); }
void CDS_Grid::GetDiskMean(const DsGridDisk& disk, ScriptValue* out) const { Statistic(disk, kMean, out); }
void CDS_Grid::ValueDiskExists(const DsGridDisk& disk, const ScriptValue* v, ScriptValue* out) const {
    Search(disk, v, kExists, out);
}
void CDS_Grid::ValueDiskX(const DsGridDisk& disk, const ScriptValue* v, ScriptValue* out) const {
    Search(disk, v, kColumn, out);
}
void CDS_Grid::ValueDiskY(const DsGridDisk& disk, const ScriptValue* v, ScriptValue* out) const {
    Search(disk, v, kRow, out);
}

// ---- copies between grids ----------------------------------------------------------------

bool CDS_Grid::SetGridRegion(int32_t operation, const CDS_Grid* source, const DsGridRect& rect, int32_t x,
                             int32_t y) {
    // A null source copies nothing and counts as no refusal.
    if (source == nullptr) return true;
    Bounds s = RectBounds(rect, source->m_width, source->m_height);
    // 64-bit from here on: the offsets come from scripts and may be extreme.
    int64_t sx0 = s.x0, sx1 = s.x1, sy0 = s.y0, sy1 = s.y1, dx = x, dy = y;
    // A negative destination offset drops that many leading source columns (or rows) and starts
    // the copy at 0 in this grid.
    if (dx < 0) { sx0 -= dx; dx = 0; }
    if (dy < 0) { sy0 -= dy; dy = 0; }
    // Clips the last source column so the copy ends at this grid's last column. Source columns
    // 0..9 copied to x = -3 on a 5-wide grid become 3..7 at destination 0..4. A destination at or
    // past the width leaves sx1 below sx0, so the loop runs no times.
    if (sx1 - sx0 + dx > m_width - 1) sx1 = m_width - dx + sx0 - 1;
    if (sy1 - sy0 + dy > m_height - 1) sy1 = m_height - dy + sy0 - 1;
    // Walk away from the destination, so that an overlapping copy reads
    // every source cell before the copy overwrites it.
    int64_t xStep = sx0 < dx ? -1 : 1, yStep = sy0 < dy ? -1 : 1;
    bool applied = true;
    for (int64_t i = 0; i <= sx1 - sx0; ++i) {
        int64_t sx = xStep > 0 ? sx0 + i : sx1 - i;
        for (int64_t j = 0; j <= sy1 - sy0; ++j) {
            int64_t sy = yStep > 0 ? sy0 + j : sy1 - j;
            // tx and ty keep each cell's offset within the clipped source rectangle, whichever
            // direction the walk takes.
            int64_t tx = sx - sx0 + dx, ty = sy - sy0 + dy;
            if (!source->Inside(sx, sy) || !Inside(tx, ty)) continue;
            // As in SetArea, Apply runs before the &&, so a refusal does not stop the copy.
            applied = DsValue::Apply(operation, CellAt(static_cast<int32_t>(tx), static_cast<int32_t>(ty)),
                                     source->CellAt(static_cast<int32_t>(sx), static_cast<int32_t>(sy))) &&
                      applied;
        }
    }
    return applied;
}

void CDS_Grid::Shuffle() {
    // Computed in 64 bits so the swap count cannot overflow. With a width or height of 0 it is 0,
    // and Random_Int is never called with 0.
    int64_t swaps = static_cast<int64_t>(m_width) * m_height * kDsShuffleRounds;
    for (int64_t k = 0; k < swaps; ++k) {
        // The draw order is part of what a seeded game sees.
        uint32_t x1 = Random_Int(m_width), x2 = Random_Int(m_width);
        uint32_t y1 = Random_Int(m_height), y2 = Random_Int(m_height);
        DsSwapCells(CellAt(static_cast<int32_t>(x1), static_cast<int32_t>(y1)),
                    CellAt(static_cast<int32_t>(x2), static_cast<int32_t>(y2)));
    }
}

// ---- string form -----------------------------------------------------------------------------

void CDS_Grid::WriteToString(char** out) const {
    CStream stream;
    // Type id, width and height come first, then each column's m_height cells, in the order
    // ReadFromString reads them back.
    stream.WriteInteger(kDsGridTypeId);
    stream.WriteInteger(m_width);
    stream.WriteInteger(m_height);
    for (int32_t x = 0; x < m_width; ++x) m_columns[x].WriteCells(&stream, m_height);
    DsCloseStringForm(&stream, out);
}

bool CDS_Grid::ReadFromString(const char* text) {
    CStream stream;
    if (!DsOpenStringForm(text, kDsGridTypeId, &stream)) return false;
    int32_t width = stream.ReadInteger();
    int32_t height = stream.ReadInteger();
    // Negative sizes are refused before anything is allocated.
    if (width < 0 || height < 0) return false;
    int64_t cells = static_cast<int64_t>(width) * height;
    if (cells == 0 && std::max(width, height) > kDsGridMaxEmptySide) return false;
    // The stream must hold at least cells times the least stored cell size before any column is
    // allocated, so a short text cannot ask for a huge grid.
    if (!DsStreamCanHold(&stream, cells, DsValue::kMinStreamSize)) return false;
    // The columns are built apart in a unique_ptr, so any failed read below frees them and leaves
    // the grid unchanged.
    std::unique_ptr<DsCellArray[]> columns(width > 0 ? new DsCellArray[width] : nullptr);
    for (int32_t x = 0; x < width; ++x) {
        if (!columns[x].ReadCells(&stream, height)) return false;
    }
    // Only after DsStringFormComplete accepts the stream is the old column array released and
    // replaced.
    if (!DsStringFormComplete(&stream)) return false;
    delete[] m_columns;
    m_columns = columns.release();
    m_width = width;
    m_height = height;
    return true;
}
