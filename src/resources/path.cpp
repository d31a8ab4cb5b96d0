/*
 * Keeps editable paths as control points and derives from them a polyline with running lengths,
 * along which positions are interpolated. Every change to the points, kind, closed flag or
 * precision ends in Recompute. Recompute rebuilds the polyline (the straight kind copies the
 * points, the smooth kind subdivides quadratic pieces) and then the cumulative lengths, so
 * GetPosition and GetLength match the current points. The path table keeps parallel arrays of
 * paths and owned names, filled from the PATH chunk or from a stream; deleting leaves a null slot,
 * and adding appends at the end. Path_Draw samples positions along a path into a line strip.
 */
#include "resources/path.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "foundation/strings.h"
#include "graphics/graphics.h"
#include "graphics/primitives.h"
#include "resources/object.h"
#include "script/error_report.h"

namespace {

// Growth steps of the two point arrays.
constexpr int32_t kPointGrowth = 5;
// The polyline grows to 10 slots, then doubles: 20, 40, and so on.
constexpr int32_t kInternalGrowth = 10;
// A smooth piece stops splitting once its control points lie within 4 pixels.
constexpr float kSplitDistanceSquared = 16.0f;
// Bytes of a PATH entry before its points, and of one point.
constexpr uint32_t kEntryHeaderBytes = 20;
// A point in the chunk is three floats: x, y and speed.
constexpr uint32_t kPointBytes = 12;
// A point in a stream is three reals; the count check in LoadFromStream allows 24 bytes for each.
constexpr int64_t kStreamPointBytes = 24;
constexpr float kPi = 3.1415927410125732f;
// Starting the bounds at plus and minus 1e8 makes an empty path's centre (0, 0).
constexpr float kCentreStart = 1e8f;
// One sample for every 4 pixels of path length: a path 100 long is drawn with 25 segments.
constexpr double kSamplesPerPixel = 0.25;
constexpr size_t kNewNameSize = 32;
// Versions of the table's stream form.
constexpr int32_t kTableStreamInline = 420;
// ZReadSlot is told whether the version is 800, in which case each slot comes as a block with its
// own length.
constexpr int32_t kTableStreamBlocks = 800;
// The least a slot takes in the stream: its exists flag, or its block's length.
constexpr int32_t kMinSlotBytes = 4;

// This is what GetPoint returns for an index outside 0 to count - 1.
const PathControlPoint kNoPoint{0, 0, 0};

PathControlPoint Mid(const PathControlPoint& a, const PathControlPoint& b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

// A stream's real kept as single precision; beyond the float range it
// saturates rather than overflowing.
float ToFloat(double value) {
    // This is the largest float. A NaN fails both tests and is cast as it is.
    constexpr double kMax = 3.4028234663852886e38;
    if (value > kMax) return static_cast<float>(kMax);
    if (value < -kMax) return static_cast<float>(-kMax);
    return static_cast<float>(value);
}

float DistanceSquared(const PathControlPoint& a, const PathControlPoint& b) {
    return (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
}

}  // namespace

CPath::~CPath() { Clear(); }

// Frees both arrays; the kind, closed flag and precision are left as they were.
void CPath::Clear() {
    m_points.Free();
    m_internal.Free();
    m_count = 0;
    m_internalCount = 0;
    m_length = 0;
}

bool CPath::LoadFromChunk(const WadChunk& chunk, uint32_t entry, const char** name) {
    Clear();
    if (!chunk.Contains(entry, kEntryHeaderBytes)) return Wad_Fail("a path entry runs past the PATH chunk");
    *name = Wad_String(Wad_U32At(entry));
    if (*name == nullptr) return Wad_Fail("a path's name lies outside the file");
    // The kind and precision are kept as read: Recompute treats any kind but smooth as straight,
    // and ComputeSmooth bounds the depth it uses.
    m_kind = Wad_I32At(entry + 4);
    m_closed = Wad_U32At(entry + 8) != 0;
    m_precision = Wad_I32At(entry + 12);
    uint32_t count = Wad_U32At(entry + 16);
    // The 64-bit product stops a huge count from wrapping. Passing the check also keeps the count
    // below 2^32 / 12, which fits the int32_t casts below.
    if (!chunk.Contains(entry + kEntryHeaderBytes, uint64_t(count) * kPointBytes))
        return Wad_Fail("the points of path %s run past the PATH chunk", *name);
    m_points.setLength(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = entry + kEntryHeaderBytes + i * kPointBytes;
        PathControlPoint& point = m_points[static_cast<int32_t>(i)];
        Wad_ReadF32(at, &point.x);
        Wad_ReadF32(at + 4, &point.y);
        Wad_ReadF32(at + 8, &point.speed);
    }
    m_count = static_cast<int32_t>(count);
    Recompute();
    return true;
}

bool CPath::LoadFromStream(CStream* stream) {
    // The version is checked before Clear, so a stream of another version leaves the path as it
    // was.
    if (stream->ReadInteger() != kPathStreamVersion) return false;
    Clear();
    m_kind = stream->ReadInteger();
    m_closed = stream->ReadBoolean();
    m_precision = stream->ReadInteger();
    int32_t count = stream->ReadInteger();
    // Three reals a point: a count the stream cannot hold is a damaged stream.
    if (count < 0 || int64_t(count) * kStreamPointBytes > stream->Remaining()) {
        // After a bad count the path is empty but keeps the kind, closed flag and precision just
        // read.
        Recompute();
        return false;
    }
    m_points.setLength(count);
    for (int32_t i = 0; i < count; ++i) {
        m_points[i].x = ToFloat(stream->ReadReal());
        m_points[i].y = ToFloat(stream->ReadReal());
        m_points[i].speed = ToFloat(stream->ReadReal());
    }
    m_count = count;
    Recompute();
    return true;
}

void CPath::Assign(const CPath* other) {
    // Assigning from null or from the path itself does nothing.
    if (other == nullptr || other == this) return;
    Clear();
    m_kind = other->m_kind;
    m_closed = other->m_closed;
    m_precision = other->m_precision;
    EnsurePointCapacity(other->m_count);
    for (int32_t i = 0; i < other->m_count; ++i) m_points[i] = other->m_points[i];
    m_count = other->m_count;
    Recompute();
}

const PathControlPoint& CPath::GetPoint(int32_t index) const {
    return index >= 0 && index < m_count ? m_points[index] : kNoPoint;
}

void CPath::EnsurePointCapacity(int32_t count) {
    // Grows only when `count` exceeds the array, and then to count + 5, so the next five AddPoint
    // calls need no reallocation.
    if (count > m_points.length) m_points.setLength(count + kPointGrowth);
}

int32_t CPath::AddPoint(float x, float y, float speed) {
    InsertPoint(m_count, x, y, speed);
    // InsertPoint at m_count always passes its range check, so this is the new point's index.
    return m_count - 1;
}

void CPath::InsertPoint(int32_t index, float x, float y, float speed) {
    // `index` may equal m_count, which appends.
    if (index < 0 || index > m_count) return;
    EnsurePointCapacity(m_count + 1);
    // Shifts the m_count - index points from `index` up by one slot; memmove handles the overlap.
    // Example: with 3 points and index 1, points 1 and 2 move to slots 2 and 3.
    memmove(&m_points.items[index + 1], &m_points.items[index], sizeof(PathControlPoint) * size_t(m_count - index));
    m_points[index] = {x, y, speed};
    ++m_count;
    Recompute();
}

void CPath::ChangePoint(int32_t index, float x, float y, float speed) {
    if (index < 0 || index >= m_count) return;
    m_points[index] = {x, y, speed};
    Recompute();
}

void CPath::DeletePoint(int32_t index) {
    if (index < 0 || index >= m_count) return;
    // Moves the points after `index` down by one slot; deleting the last point moves nothing.
    memmove(&m_points.items[index], &m_points.items[index + 1], sizeof(PathControlPoint) * size_t(m_count - index - 1));
    --m_count;
    Recompute();
}

void CPath::Append(const CPath* other) {
    if (other == nullptr || other->m_count == 0) return;
    // Appending a path to itself reads only the points it had before.
    int32_t count = other->m_count;
    EnsurePointCapacity(m_count + count);
    for (int32_t i = 0; i < count; ++i) m_points[m_count + i] = other->m_points[i];
    m_count += count;
    Recompute();
}

void CPath::SetPoints(const PathControlPoint* points, int32_t count) {
    // A negative count leaves the path unchanged; count 0 empties it without reading `points`.
    if (count < 0) return;
    m_count = 0;
    EnsurePointCapacity(count);
    if (count > 0) memcpy(m_points.items, points, sizeof(PathControlPoint) * size_t(count));
    m_count = count;
    Recompute();
}

void CPath::Reverse() {
    // With fewer than 2 points there is nothing to swap, so Recompute is not called.
    if (m_count < 2) return;
    for (int32_t i = 0, j = m_count - 1; i < j; ++i, --j) {
        PathControlPoint t = m_points[i];
        m_points[i] = m_points[j];
        m_points[j] = t;
    }
    Recompute();
}

void CPath::Shift(float dx, float dy) {
    for (int32_t i = 0; i < m_count; ++i) {
        m_points[i].x += dx;
        m_points[i].y += dy;
    }
    Recompute();
}

void CPath::Center(float* cx, float* cy) const {
    // This is the centre of the bounding box, not the mean of the points: (0,0), (10,0) and (4,6)
    // give (5, 3).
    float minX = kCentreStart, minY = kCentreStart, maxX = -kCentreStart, maxY = -kCentreStart;
    for (int32_t i = 0; i < m_count; ++i) {
        minX = std::fmin(minX, m_points[i].x);
        maxX = std::fmax(maxX, m_points[i].x);
        minY = std::fmin(minY, m_points[i].y);
        maxY = std::fmax(maxY, m_points[i].y);
    }
    *cx = (minX + maxX) / 2;
    *cy = (minY + maxY) / 2;
}

void CPath::Mirror() {
    float cx = 0, cy = 0;
    Center(&cx, &cy);
    // Reflects each point across the vertical line through the centre.
    for (int32_t i = 0; i < m_count; ++i) m_points[i].x = 2 * cx - m_points[i].x;
    Recompute();
}

void CPath::Flip() {
    float cx = 0, cy = 0;
    Center(&cx, &cy);
    for (int32_t i = 0; i < m_count; ++i) m_points[i].y = 2 * cy - m_points[i].y;
    Recompute();
}

void CPath::Rotate(float degrees) {
    float cx = 0, cy = 0;
    Center(&cx, &cy);
    double a = degrees * kPi / 180.0;
    double c = std::cos(a), s = std::sin(a);
    for (int32_t i = 0; i < m_count; ++i) {
        double dx = m_points[i].x - cx, dy = m_points[i].y - cy;
        // With y growing downward, this turns counter-clockwise on screen. At 90 degrees a point 1
        // to the right of the centre (dx 1, dy 0) moves to dx 0, dy -1, directly above it.
        m_points[i].x = static_cast<float>(cx + c * dx + s * dy);
        m_points[i].y = static_cast<float>(cy + c * dy - s * dx);
    }
    Recompute();
}

void CPath::Rescale(float xfactor, float yfactor) {
    float cx = 0, cy = 0;
    Center(&cx, &cy);
    for (int32_t i = 0; i < m_count; ++i) {
        // Scales about the bounding-box centre, so the centre stays put and a factor of 2 doubles
        // each point's distance from it along that axis.
        m_points[i].x = cx + (m_points[i].x - cx) * xfactor;
        m_points[i].y = cy + (m_points[i].y - cy) * yfactor;
    }
    Recompute();
}

void CPath::SetKind(int32_t kind) {
    // Any value other than kPathKindSmooth becomes straight.
    m_kind = kind == kPathKindSmooth ? kPathKindSmooth : kPathKindStraight;
    Recompute();
}

void CPath::SetClosed(bool closed) {
    m_closed = closed;
    Recompute();
}

void CPath::SetPrecision(int32_t precision) {
    // Clamped to the range 0 to kPathMaxPrecision. LoadFromChunk and LoadFromStream store the
    // precision without this clamp.
    m_precision = precision < 0 ? 0 : precision > kPathMaxPrecision ? kPathMaxPrecision : precision;
    Recompute();
}

// ---- the followed polyline ----------------------------------------------------

void CPath::AddInternal(float x, float y, float speed) {
    // Doubling: a polyline of n points costs n copies in all, not n * n / 20.
    if (m_internalCount >= m_internal.length)
        m_internal.setLength(m_internalCount < kInternalGrowth ? kInternalGrowth : 2 * m_internalCount);
    // The length field stays 0 here; Recompute fills it once the polyline is complete.
    m_internal[m_internalCount++] = {x, y, speed, 0};
}

void CPath::Recompute() {
    m_internalCount = 0;
    if (m_kind == kPathKindSmooth)
        ComputeSmooth();
    else
        ComputeStraight();
    m_length = 0;
    // Running length from the first point: points (0,0), (3,4) and (3,10) give 0, 5 and 11, and
    // m_length 11.
    for (int32_t i = 1; i < m_internalCount; ++i) {
        float dx = m_internal[i].x - m_internal[i - 1].x, dy = m_internal[i].y - m_internal[i - 1].y;
        m_internal[i].length = m_internal[i - 1].length + std::sqrt(dx * dx + dy * dy);
    }
    if (m_internalCount > 0) {
        m_internal[0].length = 0;
        m_length = m_internal[m_internalCount - 1].length;
    }
}

void CPath::ComputeStraight() {
    for (int32_t i = 0; i < m_count; ++i) AddInternal(m_points[i].x, m_points[i].y, m_points[i].speed);
    // A closed path returns to its first point, which adds the closing segment to the length.
    if (m_closed && m_count > 0) AddInternal(m_points[0].x, m_points[0].y, m_points[0].speed);
}

// A corner-cutting quadratic curve through the midpoints of the control polygon.
void CPath::ComputeSmooth() {
    // With no points, the polyline stays empty and the length stays 0.
    if (m_count == 0) return;
    const int32_t n = m_count;
    // A precision read from a file is kept as given, but the depth is bounded:
    // a large one with far-apart points would split without end.
    const int32_t depth = m_precision > kPathMaxPrecision ? kPathMaxPrecision : m_precision;
    if (!m_closed) {
        // An open path keeps its two end points exactly. Each interior point i only bends a piece
        // that runs from the midpoint before it to the midpoint after it. With two points the loop
        // is empty and the path is a straight segment.
        AddInternal(m_points[0].x, m_points[0].y, m_points[0].speed);
        for (int32_t i = 1; i <= n - 2; ++i)
            Subdivide(depth, Mid(m_points[i - 1], m_points[i]), m_points[i], Mid(m_points[i], m_points[i + 1]));
        AddInternal(m_points[n - 1].x, m_points[n - 1].y, m_points[n - 1].speed);
        return;
    }
    // On a closed path every point bends a piece, wrapping with % n, so no control point is an end
    // point. With precision 0, Subdivide adds nothing and the polyline stays empty.
    for (int32_t i = 1; i <= n; ++i) {
        const PathControlPoint& b = m_points[i % n];
        Subdivide(depth, Mid(m_points[i - 1], b), b, Mid(b, m_points[(i + 1) % n]));
    }
    // Repeats the first polyline point to close the loop; this is skipped when nothing was added.
    if (m_internalCount > 0) {
        PathInternalPoint first = m_internal[0];
        AddInternal(first.x, first.y, first.speed);
    }
}

void CPath::Subdivide(int32_t depth, const PathControlPoint& a, const PathControlPoint& b,
                      const PathControlPoint& c) {
    // Subdivide adds only points strictly inside the piece, never a or c. Depth bounds it to at
    // most 2^depth - 1 points per piece.
    if (depth <= 0) return;
    // m is the curve's point at parameter 1/2. Mid(a, b) and Mid(b, c) are the control points of
    // its two halves, and the left half is emitted first, so the points stay in order along the
    // curve. Example: a (0,0), b (8,0) and c (8,8) give m (6,2).
    PathControlPoint m{(a.x + 2 * b.x + c.x) / 4, (a.y + 2 * b.y + c.y) / 4, (a.speed + 2 * b.speed + c.speed) / 4};
    // The left half is split further only while a and b are more than 4 pixels apart; the right
    // half likewise tests b and c.
    if (DistanceSquared(a, b) > kSplitDistanceSquared) Subdivide(depth - 1, a, Mid(a, b), m);
    AddInternal(m.x, m.y, m.speed);
    if (DistanceSquared(b, c) > kSplitDistanceSquared) Subdivide(depth - 1, m, Mid(b, c), c);
}

PathPosition CPath::GetPosition(float t) const {
    PathPosition result;
    if (m_internalCount == 0) return result;
    auto at = [&](int32_t i) { return PathPosition{m_internal[i].x, m_internal[i].y, m_internal[i].speed}; };
    // t is clamped to the ends, and a one-point or zero-length polyline always gives its first
    // point.
    if (m_internalCount == 1 || m_length == 0 || t <= 0) return at(0);
    if (t >= 1) return at(m_internalCount - 1);
    // t is a fraction of the whole length, not of the point count.
    float d = t * m_length;
    // The segment holding d: the lengths rise, so a binary search finds it.
    int32_t low = 0, high = m_internalCount - 2;
    while (low < high) {
        int32_t middle = (low + high) / 2;
        if (d < m_internal[middle + 1].length)
            high = middle;
        else
            low = middle + 1;
    }
    const PathInternalPoint& p = m_internal[low];
    const PathInternalPoint& q = m_internal[low + 1];
    float segment = q.length - p.length;
    // A zero-length segment, from repeated points, gives its start instead of dividing by 0.
    if (segment == 0) return at(low);
    float f = (d - p.length) / segment;
    // The speed is interpolated along with the position.
    return {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.speed + (q.speed - p.speed) * f};
}

// ---- the table ----------------------------------------------------------------------

namespace {

// Slot i of `paths` and slot i of `names` belong together. A deleted path leaves both slots null
// and the count unchanged.
struct PathTable {
    int32_t count = 0;
    CPath** paths = nullptr;
    char** names = nullptr;
};
PathTable g_paths;

// Resizes both parallel arrays to `count` slots and sets the count; callers fill the new slots.
void Grow(int32_t count) {
    size_t bytes = sizeof(void*) * size_t(count);
    g_paths.paths = static_cast<CPath**>(MemoryManager::ReAlloc(g_paths.paths, bytes, __FILE__, __LINE__));
    g_paths.names = static_cast<char**>(MemoryManager::ReAlloc(g_paths.names, bytes, __FILE__, __LINE__));
    g_paths.count = count;
}

// Appends at index = count, so even after deletions the name "__newpath<index>" is given to a
// fresh index.
int32_t AppendNew(CPath* path) {
    int32_t index = g_paths.count;
    Grow(index + 1);
    char name[kNewNameSize];
    snprintf(name, sizeof name, "__newpath%d", index);
    g_paths.paths[index] = path;
    g_paths.names[index] = String_Copy(name);
    return index;
}

// Slot `index` of the table's stream form; false when it is damaged.
bool ReadStreamSlot(CStream* slot, int32_t index) {
    // A slot whose exists flag is false stays a gap in the table.
    bool exists = slot->ReadBoolean();
    if (slot->Failed()) return false;
    if (!exists) return true;
    char* name = slot->ReadStringCopy();
    // A missing name becomes an empty string, so an existing path always has a name.
    g_paths.names[index] = name != nullptr ? name : String_Copy("");
    // The path enters the table before it is read, so when its read fails, the Path_Free in
    // Path_LoadFromStream deletes it.
    g_paths.paths[index] = new CPath();
    return !slot->Failed() && g_paths.paths[index]->LoadFromStream(slot);
}

}  // namespace

void Path_Init() { g_paths = PathTable(); }

void Path_Free() {
    for (int32_t i = 0; i < g_paths.count; ++i) {
        delete g_paths.paths[i];
        if (g_paths.names[i] != nullptr) MEM_FREE(g_paths.names[i]);
    }
    if (g_paths.paths != nullptr) MEM_FREE(g_paths.paths);
    if (g_paths.names != nullptr) MEM_FREE(g_paths.names);
    // Leaves the same empty table that Path_Init makes.
    g_paths = PathTable();
}

bool Path_Load(const WadChunk& chunk) {
    WadList list;
    // The list is checked before Path_Free, so a chunk refused here leaves the old table in place.
    if (!Wad_CheckList(chunk, &list)) return false;
    Path_Free();
    if (list.count == 0) return true;
    Grow(static_cast<int32_t>(list.count));
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t entry = Wad_ListSlot(list, i);
        // An entry offset of 0 is skipped, and that index gets no path from the chunk.
        if (entry == 0) continue;
        CPath* path = new CPath();
        g_paths.paths[i] = path;
        const char* name = nullptr;
        // On a damaged entry, the paths read so far stay in the table.
        if (!path->LoadFromChunk(chunk, entry, &name)) return false;
        g_paths.names[i] = String_Copy(name);
    }
    return true;
}

bool Path_LoadFromStream(CStream* stream) {
    // The table is emptied first, so any refused stream leaves no paths.
    Path_Free();
    int32_t version = stream->ReadInteger();
    if (version != kTableStreamInline && version != kTableStreamBlocks) return false;
    int32_t count = stream->ReadInteger();
    // Each slot takes at least 4 bytes, so a count beyond Remaining() / 4 is refused. With 40
    // bytes left, at most 10 slots pass, which keeps Grow from a huge allocation.
    if (stream->Failed() || count < 0 || count > stream->Remaining() / kMinSlotBytes) return false;
    if (count == 0) return true;
    Grow(count);
    for (int32_t i = 0; i < count; ++i) {
        if (!ZReadSlot(stream, version == kTableStreamBlocks, [&](CStream* slot) { return ReadStreamSlot(slot, i); })) {
            Path_Free();
            return false;
        }
    }
    return true;
}

int32_t Path_Number() { return g_paths.count; }

bool Path_Exists(int32_t index) { return Path_Data(index) != nullptr; }

CPath* Path_Data(int32_t index) {
    return index >= 0 && index < g_paths.count ? g_paths.paths[index] : nullptr;
}

int32_t Path_Find(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < g_paths.count; ++i)
        if (g_paths.paths[i] != nullptr && g_paths.names[i] != nullptr && strcmp(g_paths.names[i], name) == 0) return i;
    return -1;
}

const char* Path_Name(int32_t index) {
    // An out-of-range index, a deleted slot and a slot without a name all give kUndefinedName.
    if (!Path_Exists(index) || g_paths.names[index] == nullptr) return kUndefinedName;
    return g_paths.names[index];
}

int32_t Path_Add() { return AppendNew(new CPath()); }

bool Path_Delete(int32_t index) {
    if (!Path_Exists(index)) return false;
    delete g_paths.paths[index];
    // The slot stays, so later paths keep their indices.
    g_paths.paths[index] = nullptr;
    if (g_paths.names[index] != nullptr) MEM_FREE(g_paths.names[index]);
    g_paths.names[index] = nullptr;
    return true;
}

int32_t Path_Duplicate(int32_t index) {
    if (!Path_Exists(index)) return -1;
    // The copy goes to a new index at the end of the table.
    CPath* copy = new CPath();
    copy->Assign(g_paths.paths[index]);
    return AppendNew(copy);
}

bool Path_Assign(int32_t destination, int32_t source) {
    // The destination may be a deleted slot within the table; it then gets a fresh path and the
    // name "__newpath<destination>".
    if (!Path_Exists(source) || destination < 0 || destination >= g_paths.count) return false;
    if (destination == source) {
        Error_Show_Action("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    if (g_paths.paths[destination] == nullptr) {
        g_paths.paths[destination] = new CPath();
        if (g_paths.names[destination] == nullptr) {
            char name[kNewNameSize];
            snprintf(name, sizeof name, "__newpath%d", destination);
            g_paths.names[destination] = String_Copy(name);
        }
    }
    g_paths.paths[destination]->Assign(g_paths.paths[source]);
    return true;
}

void Path_Draw(const CPath* path, float x, float y, bool absolute) {
    if (path == nullptr) return;
    PathPosition start = path->GetPosition(0);
    // With `absolute` the path is drawn offset by (x, y); otherwise it is moved so its start lands
    // on (x, y).
    float dx = absolute ? x : x - start.x, dy = absolute ? y : y - start.y;
    int32_t samples = int_math::RoundToInt32(path->GetLength() * kSamplesPerPixel);
    // samples is a quarter of the length, rounded. A path of length 1 gives 0 and draws nothing;
    // length 100 gives 25, drawn with 26 vertices from t = 0 to t = 1.
    if (samples <= 0) return;
    GR_Primitive_Begin(kPrimitiveLineStrip, -1);
    for (int32_t k = 0; k <= samples; ++k) {
        PathPosition p = path->GetPosition(static_cast<float>(k) / static_cast<float>(samples));
        GR_Primitive_Vertex(p.x + dx, p.y + dy);
    }
    GR_Primitive_End();
}
