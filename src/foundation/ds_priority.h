#pragma once
// CDS_Priority: the ds_priority structure, (value, priority) pairs kept in
// insertion order (a deletion moves the last entry into the gap).  Nothing is
// sorted: insertion is O(1), and every minimum, maximum and search is a
// linear scan with DsValue::Compare.
//
// String form (upper-case hexadecimal text of a stream):
//   i32 501, i32 count, count priority cells, then count value cells.
#include <cstdint>

#include "foundation/ds_value.h"

constexpr int32_t kDsPriorityTypeId = 501;

class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority() = default;
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Assign(const CDS_Priority* other);
    void Add(const ScriptValue* value, const ScriptValue* priority);
    // The first entry whose value compares equal gets a copy of the priority.
    void ChangePriority(const ScriptValue* value, const ScriptValue* priority);
    // The priority of the first entry whose value compares equal, or null.
    const ScriptValue* FindPriority(const ScriptValue* value) const;
    // The first entry whose value compares equal is overwritten by the last.
    void DeleteValue(const ScriptValue* value);
    // out (released first) takes the value of the entry with the lowest
    // (highest) priority, the first such entry on ties; real 0 when empty.
    void DeleteMin(ScriptValue* out);
    void DeleteMax(ScriptValue* out);
    // The value of that entry, or null when empty.
    const ScriptValue* FindMin() const;
    const ScriptValue* FindMax() const;
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // Count 0, both cell arrays freed.
    void Clear();

    void WriteToString(char** out) const;
    // False, and the queue unchanged, for a text of another type or a damaged one.
    bool ReadFromString(const char* text);

private:
    int32_t FindValue(const ScriptValue* value) const;
    // Index of the entry with the lowest (wanted = -1) or highest (wanted = 1) priority.
    int32_t FindExtreme(int32_t wanted) const;
    void DeleteExtreme(int32_t wanted, ScriptValue* out);
    // Moves the last entry into position i (texts move) and drops the last.
    void MoveLastInto(int32_t i);

    int32_t m_count = 0;
    DsCellArray m_values;
    DsCellArray m_priorities;
};
