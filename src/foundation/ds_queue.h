#pragma once
// CDS_Queue: the ds_queue structure, a first-in first-out queue of cells.
// The live cells are head .. tail - 1 of the storage; dequeuing moves head
// up, and the live cells move back to the front once head passes half of tail.
//
// String form (upper-case hexadecimal text of a stream):
//   i32 201, i32 tail, i32 head, i32 capacity, then all capacity cells of the
//   storage, used or not.
#include <cstdint>

#include "foundation/ds_value.h"

constexpr int32_t kDsQueueTypeId = 201;
// Dequeue compacts only once head has reached this index (and passed tail / 2).
constexpr int32_t kDsQueueCompactHead = 17;

class CDS_Queue {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue() = default;
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const ScriptValue* value);
    // The head cell, or null when empty.  It stays valid until the next change.
    const ScriptValue* Dequeue();
    const ScriptValue* Head() const;
    const ScriptValue* Tail() const;
    bool Empty() const { return m_head == m_tail; }
    int32_t Size() const { return m_tail - m_head; }
    int32_t HeadIndex() const { return m_head; }
    int32_t TailIndex() const { return m_tail; }
    int32_t Capacity() const { return m_storage.capacity; }
    // Head and tail 0, every text freed, capacity 0 (the block is kept for reuse).
    void Clear();
    // A deep copy of other (its whole storage); null clears.
    void Assign(const CDS_Queue* other);

    void WriteToString(char** out) const;
    // False, and the queue unchanged, for a text of another type or a damaged
    // one (head, tail and capacity must satisfy 0 <= head <= tail <= capacity).
    bool ReadFromString(const char* text);

private:
    void MoveToFront();

    int32_t m_tail = 0;  // index after the last element
    int32_t m_head = 0;  // index of the first element
    DsCellArray m_storage;
};

// The asynchronous-result queues of the platform services: make a queue in
// the ds_queue table, enqueue texts into it, empty it.  Create answers the
// new queue's id; the others do nothing for an id that names no queue.
int32_t DsQueue_AsyncCreate();
void DsQueue_AsyncEnqueue(int32_t id, int32_t count, const char* const* texts);
void DsQueue_AsyncEnqueueReal(int32_t id, double real);
void DsQueue_AsyncClear(int32_t id);
