#pragma once
// CDS_List: the ds_list structure, an indexed list of cells.
//
// String form (upper-case hexadecimal text of a stream):
//   i32 301, i32 count, then count cells in list order.
#include <cstdint>

#include "foundation/ds_value.h"

constexpr int32_t kDsListTypeId = 301;

class CDS_List : public DsCountedCells {
public:
    CDS_List() = default;
    virtual ~CDS_List() = default;
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const ScriptValue* value);
    // For 0 <= pos <= count: the cells from pos move up and a copy goes to pos.
    void Insert(int32_t pos, const ScriptValue* value);
    // For 0 <= pos < count.
    void Replace(int32_t pos, const ScriptValue* value);
    // For 0 <= pos < count: the following cells move down.
    void Delete(int32_t pos);
    // The first index whose cell compares equal (DsValue::Compare 0), or -1.
    int32_t Find(const ScriptValue* value) const;
    // The cell at i, or null outside 0 .. count - 1.
    const ScriptValue* GetValue(int32_t i) const;
    // Insertion sort: ascending keeps equal cells in order, descending reverses them.
    void Sort(bool ascending);
    // count x 8 swaps of two cells drawn with Random_Int.
    void Shuffle();
    void Clear() { ClearCells(); }
    void Assign(const CDS_List* other) { AssignCells(other); }

    void WriteToString(char** out) const { WriteCells(kDsListTypeId, out); }
    // False, and the list unchanged, for a text of another type or a damaged one.
    bool ReadFromString(const char* text) { return ReadCells(kDsListTypeId, text); }

private:
    // Reports (once per call) a cell storage that is not 8-byte aligned.
    void CheckAlignment(const char* where) const;
};
