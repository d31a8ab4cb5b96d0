/*
 * Stack operations on the counted storage, whose count marks the top.
 */
#include "foundation/ds_stack.h"

void CDS_Stack::Push(const ScriptValue* value) {
    m_storage.EnsureRoomGrowing(m_count);
    DsValue::Set(&m_storage.cells[m_count], value);
    ++m_count;
}

const ScriptValue* CDS_Stack::Pop() {
    if (m_count == 0) return nullptr;
    --m_count;
    // The cell keeps its text until a later Push overwrites it.
    return &m_storage.cells[m_count];
}

const ScriptValue* CDS_Stack::Top() const { return m_count == 0 ? nullptr : &m_storage.cells[m_count - 1]; }

