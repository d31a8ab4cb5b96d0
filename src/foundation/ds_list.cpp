/*
 * Implements CDS_List over the cell storage of DsCountedCells. m_storage.cells holds m_count live
 * cells, and Insert and Delete shift them with memmove, so each text pointer travels with its cell
 * and the vacated cell is reset rather than freed. Find and GetValue first report a cell storage
 * that is not 8-byte aligned through the debug console.
 */
#include "foundation/ds_list.h"

#include <cstring>

#include "foundation/console.h"
#include "foundation/random.h"

namespace {

constexpr uintptr_t kCellAlignment = 8;  // the reals in the cells are read as 8-byte values

bool InRange(int32_t pos, int32_t count) { return pos >= 0 && pos < count; }

}  // namespace

void CDS_List::CheckAlignment(const char* where) const {
    if (reinterpret_cast<uintptr_t>(m_storage.cells) % kCellAlignment != 0) {
        dbg_csol.Output("misaligned read in CDS_List::%s\n", where);
    }
}

void CDS_List::Add(const ScriptValue* value) { Insert(m_count, value); }

void CDS_List::Insert(int32_t pos, const ScriptValue* value) {
    // pos may equal m_count, which is how Add appends; any other out-of-range position is ignored
    // silently.
    if (pos < 0 || pos > m_count) return;
    m_storage.EnsureRoomGrowing(m_count);
    ScriptValue* cells = m_storage.cells;
    // The spare cell at count (no text after a Clear or Delete) is overwritten by the move.
    DsValue::FreeText(&cells[m_count]);
    // With count 3 and pos 1, cells 1 and 2 move to 2 and 3.
    memmove(&cells[pos + 1], &cells[pos], sizeof(ScriptValue) * static_cast<size_t>(m_count - pos));
    cells[pos] = ScriptValue_Zero();  // its old text now belongs to pos + 1
    DsValue::Set(&cells[pos], value);
    ++m_count;
}

void CDS_List::Replace(int32_t pos, const ScriptValue* value) {
    if (InRange(pos, m_count)) DsValue::Set(&m_storage.cells[pos], value);
}

void CDS_List::Delete(int32_t pos) {
    if (!InRange(pos, m_count)) return;
    ScriptValue* cells = m_storage.cells;
    DsValue::FreeText(&cells[pos]);
    // With count 4 and pos 1, cells 2 and 3 move to 1 and 2; deleting the last cell moves nothing.
    memmove(&cells[pos], &cells[pos + 1], sizeof(ScriptValue) * static_cast<size_t>(m_count - pos - 1));
    --m_count;
    cells[m_count].kind = VALUE_REAL;  // its text pointer moved down one cell
    cells[m_count].str = nullptr;
}

int32_t CDS_List::Find(const ScriptValue* value) const {
    CheckAlignment("Find");
    for (int32_t i = 0; i < m_count; ++i) {
        if (DsValue::Compare(&m_storage.cells[i], value) == 0) return i;
    }
    return -1;
}

const ScriptValue* CDS_List::GetValue(int32_t i) const {
    CheckAlignment("GetValue");
    return InRange(i, m_count) ? &m_storage.cells[i] : nullptr;
}

void CDS_List::Sort(bool ascending) {
    ScriptValue* cells = m_storage.cells;
    for (int32_t i = 1; i < m_count; ++i) {
        for (int32_t j = i; j > 0; --j) {
            int32_t order = DsValue::Compare(&cells[j - 1], &cells[j]);
            // Ascending swaps only while the earlier cell compares greater (1), so equal cells
            // keep their order. Descending swaps on every result but 1, equal cells included.
            bool outOfOrder = ascending ? order == 1 : order != 1;
            if (!outOfOrder) break;
            DsSwapCells(&cells[j - 1], &cells[j]);
        }
    }
}

void CDS_List::Shuffle() {
    // An empty list returns before any Random_Int(0) draw. Each swap takes two draws, and i may
    // equal j.
    if (m_count == 0) return;
    for (int64_t k = 0; k < static_cast<int64_t>(m_count) * kDsShuffleRounds; ++k) {
        uint32_t i = Random_Int(m_count);
        uint32_t j = Random_Int(m_count);
        DsSwapCells(&m_storage.cells[i], &m_storage.cells[j]);
    }
}

