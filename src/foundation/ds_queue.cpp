/*
 * Keeps a ds_queue as one cell array in which cells head..tail-1 are waiting. Enqueue writes at
 * tail, and Dequeue advances head and hands back a pointer into the array. Once enough cells in
 * front have been consumed, the live cells are shifted to the start so the used span stays
 * bounded. The string form records tail, head, capacity and every cell up to capacity. The async
 * functions look queues up by id in the ds_queue table and ignore unknown ids.
 */
#include "foundation/ds_queue.h"

#include "foundation/ds_table.h"
#include "foundation/stream.h"

void CDS_Queue::Enqueue(const ScriptValue* value) {
    m_storage.EnsureRoom(m_tail);
    DsValue::Set(&m_storage.cells[m_tail], value);
    ++m_tail;
}

const ScriptValue* CDS_Queue::Dequeue() {
    if (Empty()) return nullptr;
    int32_t taken = m_head;
    ++m_head;
    // Compaction needs both a minimum head and more than half of the used span consumed. For
    // example, with head 6 and tail 10, and head at or past kDsQueueCompactHead, cells 6..9 move
    // to 0..3 and the returned cell 5 is left alone.
    if (m_head >= kDsQueueCompactHead && m_head > m_tail / 2) MoveToFront();
    // The move writes only cells below tail - head < head - 1, never this one.
    return &m_storage.cells[taken];
}

void CDS_Queue::MoveToFront() {
    int32_t live = m_tail - m_head;
    for (int32_t j = 0; j < live; ++j) DsValue::Set(&m_storage.cells[j], &m_storage.cells[m_head + j]);
    m_tail = live;
    m_head = 0;
}

const ScriptValue* CDS_Queue::Head() const { return Empty() ? nullptr : &m_storage.cells[m_head]; }

const ScriptValue* CDS_Queue::Tail() const { return Empty() ? nullptr : &m_storage.cells[m_tail - 1]; }

void CDS_Queue::Clear() {
    m_head = 0;
    m_tail = 0;
    m_storage.FreeTexts();
    // Capacity 0 makes WriteToString emit no cells for an emptied queue.
    m_storage.capacity = 0;
}

void CDS_Queue::Assign(const CDS_Queue* other) {
    if (other == this) return;
    if (other == nullptr) {
        Clear();
        return;
    }
    m_tail = other->m_tail;
    m_head = other->m_head;
    m_storage.CopyFrom(other->m_storage);
}

void CDS_Queue::WriteToString(char** out) const {
    CStream stream;
    stream.WriteInteger(kDsQueueTypeId);
    stream.WriteInteger(m_tail);
    stream.WriteInteger(m_head);
    stream.WriteInteger(m_storage.capacity);
    m_storage.WriteCells(&stream, m_storage.capacity);
    DsCloseStringForm(&stream, out);
}

bool CDS_Queue::ReadFromString(const char* text) {
    CStream stream;
    if (!DsOpenStringForm(text, kDsQueueTypeId, &stream)) return false;
    int32_t tail = stream.ReadInteger();
    int32_t head = stream.ReadInteger();
    int32_t capacity = stream.ReadInteger();
    // The bounds are checked before any cell is read: head must lie in 0..tail, and tail must not
    // exceed capacity.
    if (head < 0 || head > tail || tail > capacity) return false;
    DsCellArray cells;
    if (!cells.ReadCells(&stream, capacity) || !DsStringFormComplete(&stream)) return false;
    m_storage.Swap(cells);
    m_tail = tail;
    m_head = head;
    return true;
}

// ---- asynchronous-result queues ---------------------------------------------------------

int32_t DsQueue_AsyncCreate() { return DsQueues().Add(new CDS_Queue()); }

void DsQueue_AsyncEnqueue(int32_t id, int32_t count, const char* const* texts) {
    CDS_Queue* queue = DsQueues().Find(id);
    if (queue == nullptr) return;
    ScriptValue value = ScriptValue_Zero();
    for (int32_t i = 0; i < count; ++i) {
        // One scratch value is reused for every text and released once, after the loop.
        ScriptValue_SetString(&value, texts[i]);
        queue->Enqueue(&value);
    }
    ScriptValue_Free(&value);
}

void DsQueue_AsyncEnqueueReal(int32_t id, double real) {
    CDS_Queue* queue = DsQueues().Find(id);
    if (queue == nullptr) return;
    ScriptValue value = ScriptValue_Zero();
    value.real = real;
    queue->Enqueue(&value);
}

void DsQueue_AsyncClear(int32_t id) {
    CDS_Queue* queue = DsQueues().Find(id);
    if (queue != nullptr) queue->Clear();
}
