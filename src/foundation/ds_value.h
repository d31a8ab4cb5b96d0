#pragma once
// The cell rules that every data structure (stack, queue, list, map,
// priority queue, grid) shares: cells are ScriptValues, compared with the ds
// precision, combined in place by the grid operations, and written to and
// read from the typed streams of the string forms.
//
// A cell owns its text like any ScriptValue (memory-manager block, null for
// the empty string).  Overwriting a string cell with another string reuses
// the cell's block when it is large enough.
#include <cstdint>

#include "script/script_value.h"

class CStream;

// Cells made by JSON decoding that stand for a nested ds_map or ds_list are
// reals (the id) with one of these bits set in the kind word.  They are kept
// and written as they are; everything else treats them as neither a plain
// real nor a string.
constexpr uint32_t kDsNestedMarks = 0xC0000000u;

// Comparison precision at start-up (ds_set_precision changes it).
constexpr double kDsDefaultPrecision = 1e-08;
// Cell storages of the sequences grow by this many cells at a time.
constexpr int32_t kDsGrowCells = 16;
// Shuffles swap this many random pairs of cells per cell.
constexpr int32_t kDsShuffleRounds = 8;

// Stores |precision|.
void DS_SetPrecision(double precision);
double DS_GetPrecision();

// The operations of DsValue::Apply (ds_grid_set / _add / _multiply).
enum DsOperation : int32_t {
    kDsSet = 1,
    kDsAdd = 2,
    kDsMultiply = 3,
};

namespace DsValue {

// -1, 0 or 1.  Two reals are rounded to single precision, subtracted, and the
// difference rounded again: within the precision they are equal (0), else
// the sign of the difference.  A real and a string compare as 1 in either
// order; two strings compare byte-wise; a cell marked as a nested structure
// compares as 1 with anything.  With precision 0 two equal reals
// compare as 1: nothing is found by value then.
int32_t Compare(const ScriptValue* a, const ScriptValue* b);

// The cell becomes a copy of the value (kind, real, text); a string reuses
// the cell's own block when it fits.  cell and value may be the same.
void Set(ScriptValue* cell, const ScriptValue* value);
// Frees the cell's text; the kind and real stay.
void FreeText(ScriptValue* cell);

// kDsSet: Set.  kDsAdd: two reals add, two strings concatenate (cell text
// first), a real and a string fall back to Set.  kDsMultiply: two reals
// multiply, other kinds do nothing.  Any other operation does nothing.
// False, and the cell as it was, when two strings would join into a text
// longer than kMaxStringLength (the caller reports it).
bool Apply(int32_t operation, ScriptValue* cell, const ScriptValue* value);

// Copies a cell out into a result value (out released first, text duplicated).
void ToScriptValue(const ScriptValue* cell, ScriptValue* out);

// Stream form of a cell: i32 kind, f64 real, string (i32 length + bytes).
void Write(CStream* stream, const ScriptValue* cell);
// Reads a cell, freeing the cell's old text first.  False (the cell then a
// real 0) when the stream runs short or the kind is neither real (marked as a
// nested structure or not) nor string.  A real that carries text in the
// stream drops the text: a real owns none.
bool Read(CStream* stream, ScriptValue* cell);
// The least number of bytes a cell takes in the stream form (a cell without text).
constexpr int32_t kMinStreamSize = 4 + 8 + 4;

// CRC-32 (no final inversion) of the real's 8 bytes, or of the text's bytes.
uint32_t KeyHash(const ScriptValue* key);
// Exact key equality, as the map uses it: same kind, and the same 8 bytes
// of real or the same text.
bool KeysEqual(const ScriptValue* a, const ScriptValue* b);

}  // namespace DsValue

// A growable block of cells from the memory manager.  New cells are real 0
// without text.  `capacity` is the number of cells in use as storage; the
// block may be larger (a cleared queue keeps its block with capacity 0).
struct DsCellArray {
    int32_t capacity = 0;
    ScriptValue* cells = nullptr;

    DsCellArray() = default;
    ~DsCellArray() { Free(); }
    DsCellArray(const DsCellArray&) = delete;
    DsCellArray& operator=(const DsCellArray&) = delete;

    // Resizes the block to n cells (moving it); cells cut off release their
    // text, new ones are zero.  The capacity becomes n.
    void Resize(int32_t n);
    // Grows by kDsGrowCells when `used` has reached the capacity.
    void EnsureRoom(int32_t used);
    // The same, by half the cells in use once that is more: the storages
    // whose capacity no string form shows (stack, list, priority queue) grow
    // this way, so that adding a million cells does not copy the block
    // sixty thousand times.
    void EnsureRoomGrowing(int32_t used);
    // Frees the text of every cell of the block.
    void FreeTexts();
    // Frees every text and the block; capacity 0.
    void Free();
    // Resizes to the other's capacity and copies every cell of it.
    void CopyFrom(const DsCellArray& other);
    void Swap(DsCellArray& other);
    // Reads n cells from the stream into a fresh block of n cells; false when
    // the stream cannot hold them or a cell is damaged (then this array is
    // left as it was).
    bool ReadCells(CStream* stream, int32_t n);
    void WriteCells(CStream* stream, int32_t n) const;

private:
    int32_t BlockCells() const;
};

// Swaps two cells whole (kind, text pointer, real).
void DsSwapCells(ScriptValue* a, ScriptValue* b);

// The shared shape of a string-form reader: takes the hexadecimal text into
// a stream and checks the type id.  False for a null, empty or damaged text
// and for a text of another type.
bool DsOpenStringForm(const char* text, int32_t typeId, CStream* stream);
// True when the stream has been read cleanly to its last byte.
bool DsStringFormComplete(const CStream* stream);
// The hexadecimal text of a written stream, a new memory-manager string.
void DsCloseStringForm(const CStream* stream, char** out);
// Whether `count` items of at least `itemBytes` bytes each can still be in the stream.
bool DsStreamCanHold(const CStream* stream, int64_t count, int64_t itemBytes);

// The shared body of the stack and the list: count cells at the front of a
// storage that grows by kDsGrowCells.
//
// Their string form: i32 type id, i32 count, then count cells.  Reading
// replaces the cells by exactly count cells (capacity count) only when the
// whole text is sound; otherwise false and nothing changes.
class DsCountedCells {
public:
    bool Empty() const { return m_count == 0; }
    int32_t Size() const { return m_count; }
    int32_t Capacity() const { return m_storage.capacity; }

protected:
    DsCountedCells() = default;
    ~DsCountedCells() = default;
    // Count 0; the texts of all storage cells are freed.
    void ClearCells();
    // A deep copy of other (its whole storage); null clears.
    void AssignCells(const DsCountedCells* other);
    void WriteCells(int32_t typeId, char** out) const;
    bool ReadCells(int32_t typeId, const char* text);

    int32_t m_count = 0;
    DsCellArray m_storage;
};
