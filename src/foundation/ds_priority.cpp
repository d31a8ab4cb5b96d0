/*
 * Keeps a ds_priority as two parallel cell arrays, values and priorities, whose first m_count
 * cells are live and share an index. Add appends to both arrays, and every lookup, minimum and
 * maximum is a linear scan using DsValue::Compare. A deletion fills the gap with the last entry,
 * so the order is insertion order only until something is removed. The string form writes the
 * count priority cells before the count value cells. ReadFromString builds both arrays aside and
 * swaps them in only once the whole text has parsed.
 */
#include "foundation/ds_priority.h"

#include "foundation/stream.h"

namespace {

// The DsValue::Compare results that FindExtreme looks for: a priority below the best so far
// (kLowest) or above it (kHighest).
constexpr int32_t kLowest = -1;
constexpr int32_t kHighest = 1;

}  // namespace

void CDS_Priority::Assign(const CDS_Priority* other) {
    if (other == this) return;
    if (other == nullptr) {
        Clear();
        return;
    }
    m_count = other->m_count;
    m_values.CopyFrom(other->m_values);
    m_priorities.CopyFrom(other->m_priorities);
}

void CDS_Priority::Add(const ScriptValue* value, const ScriptValue* priority) {
    // Both arrays get room for index m_count before either cell is written, so a value and its
    // priority land at the same index.
    m_values.EnsureRoomGrowing(m_count);
    m_priorities.EnsureRoomGrowing(m_count);
    DsValue::Set(&m_values.cells[m_count], value);
    DsValue::Set(&m_priorities.cells[m_count], priority);
    ++m_count;
}

int32_t CDS_Priority::FindValue(const ScriptValue* value) const {
    for (int32_t i = 0; i < m_count; ++i) {
        if (DsValue::Compare(&m_values.cells[i], value) == 0) return i;
    }
    return -1;
}

void CDS_Priority::ChangePriority(const ScriptValue* value, const ScriptValue* priority) {
    int32_t i = FindValue(value);
    if (i >= 0) DsValue::Set(&m_priorities.cells[i], priority);
}

const ScriptValue* CDS_Priority::FindPriority(const ScriptValue* value) const {
    int32_t i = FindValue(value);
    return i >= 0 ? &m_priorities.cells[i] : nullptr;
}

void CDS_Priority::DeleteValue(const ScriptValue* value) {
    int32_t i = FindValue(value);
    if (i < 0) return;
    int32_t last = m_count - 1;
    DsValue::Set(&m_values.cells[i], &m_values.cells[last]);
    DsValue::Set(&m_priorities.cells[i], &m_priorities.cells[last]);
    --m_count;
}

int32_t CDS_Priority::FindExtreme(int32_t wanted) const {
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        // Only a result equal to wanted moves best, so ties keep the earlier entry. For example,
        // priorities 5, 2, 2 with wanted -1 give best 1, because the cell at 2 compares 0. An
        // empty queue still yields 0, which callers guard against.
        if (DsValue::Compare(&m_priorities.cells[i], &m_priorities.cells[best]) == wanted) best = i;
    }
    return best;
}

void CDS_Priority::MoveLastInto(int32_t i) {
    int32_t last = m_count - 1;
    m_values.cells[i] = m_values.cells[last];
    m_priorities.cells[i] = m_priorities.cells[last];
    // When i is the last entry, DeleteExtreme has already moved that cell's text out and released
    // its priority, so nothing needs clearing.
    if (i != last) {
        m_values.cells[last].str = nullptr;  // the texts now belong to position i
        m_priorities.cells[last].str = nullptr;
    }
    --m_count;
}

void CDS_Priority::DeleteExtreme(int32_t wanted, ScriptValue* out) {
    ScriptValue_Free(out);
    if (m_count == 0) {
        *out = ScriptValue_Zero();
        return;
    }
    int32_t best = FindExtreme(wanted);
    *out = m_values.cells[best];  // the text moves into out
    // The value's text now belongs to out, so the cell drops it. The priority is discarded, so its
    // text is released.
    m_values.cells[best].str = nullptr;
    DsValue::FreeText(&m_priorities.cells[best]);
    MoveLastInto(best);
}

void CDS_Priority::DeleteMin(ScriptValue* out) { DeleteExtreme(kLowest, out); }

void CDS_Priority::DeleteMax(ScriptValue* out) { DeleteExtreme(kHighest, out); }

const ScriptValue* CDS_Priority::FindMin() const {
    return m_count == 0 ? nullptr : &m_values.cells[FindExtreme(kLowest)];
}

const ScriptValue* CDS_Priority::FindMax() const {
    return m_count == 0 ? nullptr : &m_values.cells[FindExtreme(kHighest)];
}

void CDS_Priority::Clear() {
    m_count = 0;
    m_values.Free();
    m_priorities.Free();
}

void CDS_Priority::WriteToString(char** out) const {
    CStream stream;
    stream.WriteInteger(kDsPriorityTypeId);
    stream.WriteInteger(m_count);
    m_priorities.WriteCells(&stream, m_count);
    m_values.WriteCells(&stream, m_count);
    DsCloseStringForm(&stream, out);
}

bool CDS_Priority::ReadFromString(const char* text) {
    CStream stream;
    if (!DsOpenStringForm(text, kDsPriorityTypeId, &stream)) return false;
    int32_t count = stream.ReadInteger();
    // Both halves must fit before either is allocated.
    if (!DsStreamCanHold(&stream, 2 * static_cast<int64_t>(count), DsValue::kMinStreamSize)) return false;
    DsCellArray priorities;
    DsCellArray values;
    if (!priorities.ReadCells(&stream, count) || !values.ReadCells(&stream, count)) return false;
    if (!DsStringFormComplete(&stream)) return false;
    // The new arrays replace the current ones only after the whole text has parsed, so a failure
    // above leaves the queue as it was.
    m_priorities.Swap(priorities);
    m_values.Swap(values);
    m_count = count;
    return true;
}
