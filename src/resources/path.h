#pragma once
// CPath: a list of control points (position and a speed factor in percent)
// joined by straight segments or a smooth curve, open or closed.  Beside the
// control points it keeps the polyline actually followed (the internal
// points) with the running length at each, rebuilt after every change, so
// that a position query is one search over lengths and one interpolation.
//
// PATH chunk: an offset list of entries {name, kind, closed, precision,
// count N, N x (f32 x, f32 y, f32 speed)}.  The path table follows the
// resource-table pattern of sprite_table.h; paths added at run time are
// named "__newpath" + index.
#include <cstdint>

#include "foundation/array.h"
#include "resources/game_file.h"

class CStream;

struct PathControlPoint {
    float x = 0, y = 0, speed = 0;
};

struct PathInternalPoint {
    float x = 0, y = 0, speed = 0, length = 0;
};

// Position and speed at a fraction of the path.
struct PathPosition {
    float x = 0, y = 0, speed = 100;
};

constexpr int32_t kPathKindStraight = 0;
constexpr int32_t kPathKindSmooth = 1;
// Subdivision depth of smooth paths as SetPrecision accepts it.
constexpr int32_t kPathMaxPrecision = 8;
constexpr int32_t kPathDefaultPrecision = 4;
// The only stream form of a path this runtime reads.
constexpr int32_t kPathStreamVersion = 530;

class CPath {
public:
    CPath() = default;
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    // The PATH entry at a file offset inside `chunk`; false (Wad_Fail has
    // the reason) when the entry or its points run past the chunk.
    bool LoadFromChunk(const WadChunk& chunk, uint32_t entry, const char** name);
    // Version 530 only; false on any other version, and on a point count
    // the rest of the stream cannot hold.
    bool LoadFromStream(CStream* stream);
    // Kind, closed flag, precision and control points of another path.
    void Assign(const CPath* other);
    void Clear();

    const PathControlPoint& GetPoint(int32_t index) const;
    int32_t AddPoint(float x, float y, float speed);
    void InsertPoint(int32_t index, float x, float y, float speed);
    void ChangePoint(int32_t index, float x, float y, float speed);
    void DeletePoint(int32_t index);
    void Append(const CPath* other);
    // Replaces the control points with `count` points at once (one
    // recomputation, where adding them one by one costs one each).
    void SetPoints(const PathControlPoint* points, int32_t count);
    void Reverse();
    void Shift(float dx, float dy);
    void Center(float* cx, float* cy) const;
    void Mirror();
    void Flip();
    void Rotate(float degrees);
    void Rescale(float xfactor, float yfactor);

    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    void SetPrecision(int32_t precision);
    int32_t GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed != 0; }
    int32_t GetPrecision() const { return m_precision; }
    int32_t GetNumber() const { return m_count; }
    float GetLength() const { return m_length; }

    PathPosition GetPosition(float t) const;
    float XPosition(float t) const { return GetPosition(t).x; }
    float YPosition(float t) const { return GetPosition(t).y; }
    float SpeedPosition(float t) const { return GetPosition(t).speed; }

    // The followed polyline (tests and drawing).
    int32_t InternalCount() const { return m_internalCount; }
    const PathInternalPoint& Internal(int32_t i) const { return m_internal[i]; }

private:
    void Recompute();
    void ComputeStraight();
    void ComputeSmooth();
    void Subdivide(int32_t depth, const PathControlPoint& a, const PathControlPoint& b, const PathControlPoint& c);
    void AddInternal(float x, float y, float speed);
    void EnsurePointCapacity(int32_t count);

    cARRAY_STRUCTURE<PathControlPoint> m_points;     // capacity = length
    cARRAY_STRUCTURE<PathInternalPoint> m_internal;  // capacity = length
    int32_t m_count = 0;
    int32_t m_kind = kPathKindStraight;
    uint8_t m_closed = 1;
    int32_t m_precision = kPathDefaultPrecision;
    int32_t m_internalCount = 0;
    float m_length = 0;
};

// ---- the path table ----------------------------------------------------------

// Forgets the table without destroying anything (start-up).
void Path_Init();
// Destroys every path; the table is empty.
void Path_Free();
// The PATH reader: one path per used slot.
bool Path_Load(const WadChunk& chunk);
int32_t Path_Number();
bool Path_Exists(int32_t index);
CPath* Path_Data(int32_t index);
// The lowest used index whose name is equal (byte comparison), else -1.
int32_t Path_Find(const char* name);
// The name, or "<undefined>" for an invalid index.
const char* Path_Name(int32_t index);
// Appends an empty path "__newpath<index>"; its index.
int32_t Path_Add();
bool Path_Delete(int32_t index);
// -1 unless the source exists; else the index of a new copy.
int32_t Path_Duplicate(int32_t index);
// Copies source into destination (a new path in an unused slot).  A path
// assigned to itself is reported as an error; false.
bool Path_Assign(int32_t destination, int32_t source);
// Replaces the table with the one in the older stream form: i32 version (420
// or 800), i32 count, then per slot {boolean exists; when it does, the name
// (string) and the path's stream form}, in line under 420 and inside a
// compressed block of its own under 800.  False for an unknown version, a
// count beyond the stream's bytes, a damaged block or a path that does not
// read; the table is then left empty.
bool Path_LoadFromStream(CStream* stream);

// Draws the path as a line strip, sampled every 4 pixels of its length:
// with its start at (x, y), or where it lies (offset by (x, y)) when absolute.
void Path_Draw(const CPath* path, float x, float y, bool absolute);
