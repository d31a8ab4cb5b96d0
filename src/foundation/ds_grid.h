#pragma once
// CDS_Grid: the ds_grid structure, a width x height table of cells stored
// column by column (cell (x, y) is cell y of column x), so column-wise
// visits walk contiguous cells.
//
// Rectangles (x1, y1, x2, y2) take their corners in either order and are
// clamped to the grid; disks (xm, ym, r) hold the cells with
// (x - xm)^2 + (y - ym)^2 <= r^2.  Both are visited column by column from the
// lowest, each column from its lowest row, and never fail.
//
// String form (upper-case hexadecimal text of a stream):
//   i32 601, i32 width, i32 height, then width x height cells, column 0 from
//   y = 0 up, then column 1, and so on.
#include <cstdint>

#include "foundation/ds_value.h"

constexpr int32_t kDsGridTypeId = 601;
// The statistics of an area start from these bounds: an area without real
// cells reports them as its maximum and minimum.
constexpr double kDsGridMaxStart = -100000000.0;
constexpr double kDsGridMinStart = 100000000.0;
// A string form of a grid with no cells still names its other side; nothing
// in the text backs that side, so it is held to this limit.
constexpr int32_t kDsGridMaxEmptySide = 65536;

// The most cells a grid made or resized by a script may have (each side
// counted as at least 1, so that a grid of one huge empty side is held to it
// too): 2^25 cells take about 800 MB.  Sizes come from scripts; one beyond
// this, negative or not a number is refused rather than tried.
constexpr int64_t kDsGridMaxCells = int64_t{1} << 25;
// Whether a script may make (or resize to) a grid of width x height.
bool DsGrid_SizeAllowed(double width, double height);

struct DsGridRect {
    int32_t x1, y1, x2, y2;
};

struct DsGridDisk {
    double xm, ym, r;
};

class CDS_Grid {
public:
    // Every cell real 0; negative sizes are taken as 0.
    CDS_Grid(int32_t width, int32_t height);
    virtual ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // The other's size and a deep copy of its cells; null resizes to 0 x 0.
    void Assign(const CDS_Grid* other);
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    // Cells kept where both sizes overlap, new cells real 0, cut cells released.
    void Resize(int32_t width, int32_t height);
    // Every cell becomes a copy of the value.
    void Clear(const ScriptValue* value);

    // The writes answer false when DsValue::Apply refused a cell for the
    // length of its text: that cell stays as it was, every other cell of the
    // area is still written, and the caller reports it.

    // DsValue::Apply on cell (x, y); outside the grid the debug console gets
    // a message naming the grid id and nothing changes.
    bool SetCell(int32_t gridId, int32_t operation, int32_t x, int32_t y, const ScriptValue* value);
    // The cell, or null (with the console message) outside the grid.
    const ScriptValue* GetCell(int32_t gridId, int32_t x, int32_t y) const;

    bool SetRegion(int32_t operation, const DsGridRect& rect, const ScriptValue* value);
    // Sum of the real cells (strings skipped), maximum, minimum and mean (0
    // without real cells); out is released and set to the real result.
    void GetSum(const DsGridRect& rect, ScriptValue* out) const;
    void GetMax(const DsGridRect& rect, ScriptValue* out) const;
    void GetMin(const DsGridRect& rect, ScriptValue* out) const;
    void GetMean(const DsGridRect& rect, ScriptValue* out) const;
    // 1 or 0 / the column / the row of the first cell equal to the value (0 when none).
    void ValueExists(const DsGridRect& rect, const ScriptValue* value, ScriptValue* out) const;
    void ValueX(const DsGridRect& rect, const ScriptValue* value, ScriptValue* out) const;
    void ValueY(const DsGridRect& rect, const ScriptValue* value, ScriptValue* out) const;

    bool SetDisk(int32_t operation, const DsGridDisk& disk, const ScriptValue* value);
    void GetDiskSum(const DsGridDisk& disk, ScriptValue* out) const;
    void GetDiskMax(const DsGridDisk& disk, ScriptValue* out) const;
    void GetDiskMin(const DsGridDisk& disk, ScriptValue* out) const;
    void GetDiskMean(const DsGridDisk& disk, ScriptValue* out) const;
    void ValueDiskExists(const DsGridDisk& disk, const ScriptValue* value, ScriptValue* out) const;
    void ValueDiskX(const DsGridDisk& disk, const ScriptValue* value, ScriptValue* out) const;
    void ValueDiskY(const DsGridDisk& disk, const ScriptValue* value, ScriptValue* out) const;

    // Combines the rectangle (x1, y1, x2, y2) of source (this grid or
    // another) into this grid with its top-left corner at (x, y).  An
    // overlapping copy within one grid reads every source cell before it is
    // overwritten.
    bool SetGridRegion(int32_t operation, const CDS_Grid* source, const DsGridRect& rect, int32_t x, int32_t y);
    // width x height x 8 swaps of two cells drawn with Random_Int.
    void Shuffle();

    void WriteToString(char** out) const;
    // False, and the grid unchanged, for a text of another type or a damaged one.
    bool ReadFromString(const char* text);

private:
    ScriptValue* CellAt(int32_t x, int32_t y) const { return &m_columns[x].cells[y]; }
    bool Inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // Visits an area; f(x, y, cell) answers true to stop.
    template <typename Area, typename Visit>
    void ForEach(const Area& area, Visit f) const;
    // The shared bodies of the rectangle and disk operations (Shape is
    // DsGridRect or DsGridDisk).
    template <typename Shape>
    void Statistic(const Shape& shape, int which, ScriptValue* out) const;
    template <typename Shape>
    void Search(const Shape& shape, const ScriptValue* value, int which, ScriptValue* out) const;
    template <typename Shape>
    bool SetArea(const Shape& shape, int32_t operation, const ScriptValue* value);

    int32_t m_width = 0;
    int32_t m_height = 0;
    DsCellArray* m_columns = nullptr;  // m_width columns of m_height cells
};
