#pragma once
// CDS_Stack: the ds_stack structure, a stack of cells.
//
// String form (upper-case hexadecimal text of a stream):
//   i32 101, i32 count, then count cells from the bottom (index 0) up.
#include <cstdint>

#include "foundation/ds_value.h"

constexpr int32_t kDsStackTypeId = 101;

class CDS_Stack : public DsCountedCells {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack() = default;
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const ScriptValue* value);
    // The top cell, and the count lowered; null when empty.  The cell stays
    // valid until the next change of the stack.
    const ScriptValue* Pop();
    const ScriptValue* Top() const;
    // Count 0; the texts of all storage cells are freed.
    void Clear() { ClearCells(); }
    // A deep copy of other (its whole storage); null clears.
    void Assign(const CDS_Stack* other) { AssignCells(other); }

    // *out receives a new memory-manager string.
    void WriteToString(char** out) const { WriteCells(kDsStackTypeId, out); }
    // False, and the stack unchanged, for a text of another type or a damaged one.
    bool ReadFromString(const char* text) { return ReadCells(kDsStackTypeId, text); }
};
