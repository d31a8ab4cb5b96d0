#include "foundation/ds_stack.h"

void CDS_Stack::Push(const ScriptValue* value) {
    m_storage.EnsureRoom(m_count);
    DsValue::Set(&m_storage.cells[m_count], value);
    ++m_count;
}

const ScriptValue* CDS_Stack::Pop() {
    if (m_count == 0) return nullptr;
    --m_count;
    return &m_storage.cells[m_count];
}

const ScriptValue* CDS_Stack::Top() const { return m_count == 0 ? nullptr : &m_storage.cells[m_count - 1]; }

void CDS_Stack::Clear() {
    m_count = 0;
    m_storage.FreeTexts();
}

void CDS_Stack::Assign(const CDS_Stack* other) {
    if (other == this) return;
    if (other == nullptr) {
        Clear();
        return;
    }
    m_count = other->m_count;
    m_storage.CopyFrom(other->m_storage);
}

void CDS_Stack::WriteToString(char** out) const { DsWriteCountedCells(kDsStackTypeId, m_storage, m_count, out); }

bool CDS_Stack::ReadFromString(const char* text) {
    return DsReadCountedCells(text, kDsStackTypeId, &m_storage, &m_count);
}
