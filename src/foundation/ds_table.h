#pragma once
// The tables of data structures by id, one per kind.  The ds_* built-ins and
// the asynchronous event builders address structures only through these.
//
// A new structure takes the lowest id whose slot is empty; when every slot
// below the count is used it takes the count, and the count grows by one
// (the slot array growing by half, at least kDsTableGrow, when it is full).
// Destroying a structure empties its slot for reuse.  Ids are checked on every use: an id
// below 0, not below the count, or naming an empty slot finds nothing.
#include <climits>
#include <cstdint>

#include "foundation/memory_manager.h"

class CDS_Stack;
class CDS_Queue;
class CDS_List;
class CDS_Map;
class CDS_Priority;
class CDS_Grid;

// The fewest slots added at a time; a full table grows by half again (at
// least this many), so that making many structures stays linear.
constexpr int32_t kDsTableGrow = 16;

template <typename T>
class DsTable {
public:
    DsTable() = default;
    ~DsTable() { DestroyAll(); }
    DsTable(const DsTable&) = delete;
    DsTable& operator=(const DsTable&) = delete;

    // The id that the next structure takes.  It is reserved (the count covers
    // it) but its slot stays empty until Set.
    int32_t NewId() {
        for (int32_t i = m_firstFree; i < m_count; ++i) {
            if (m_slots[i] == nullptr) {
                m_firstFree = i;
                return i;
            }
        }
        if (m_count == m_capacity) Grow();
        m_firstFree = m_count;
        return m_count++;
    }

    // Puts a structure (owned from now on) into a slot that NewId gave.
    void Set(int32_t id, T* structure) {
        if (id >= 0 && id < m_count && m_slots[id] == nullptr) m_slots[id] = structure;
    }

    // Enters a structure (owned from now on) and answers its id.
    int32_t Add(T* structure) {
        int32_t id = NewId();
        m_slots[id] = structure;
        return id;
    }

    T* Find(int32_t id) const { return Exists(id) ? m_slots[id] : nullptr; }
    bool Exists(int32_t id) const { return id >= 0 && id < m_count && m_slots[id] != nullptr; }

    // Deletes the structure and empties its slot; false for an unused id.
    bool Destroy(int32_t id) {
        if (!Exists(id)) return false;
        delete m_slots[id];
        m_slots[id] = nullptr;
        if (id < m_firstFree) m_firstFree = id;
        return true;
    }

    // Deletes every structure and frees the slots (game end and restart).
    void DestroyAll() {
        for (int32_t i = 0; i < m_count; ++i) delete m_slots[i];
        MEM_FREE(m_slots);
        m_slots = nullptr;
        m_count = 0;
        m_capacity = 0;
        m_firstFree = 0;
    }

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }

private:
    void Grow() {
        int32_t more = m_capacity / 2 > kDsTableGrow ? m_capacity / 2 : kDsTableGrow;
        m_capacity = m_capacity > INT32_MAX - more ? INT32_MAX : m_capacity + more;
        m_slots = static_cast<T**>(MEM_REALLOC(m_slots, sizeof(T*) * static_cast<size_t>(m_capacity)));
    }

    T** m_slots = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    // Every slot below it is in use, so the search for an empty one starts
    // there (making many structures stays linear).
    int32_t m_firstFree = 0;
};

// The one table of each kind.
DsTable<CDS_Stack>& DsStacks();
DsTable<CDS_Queue>& DsQueues();
DsTable<CDS_List>& DsLists();
DsTable<CDS_Map>& DsMaps();
DsTable<CDS_Priority>& DsPriorities();
DsTable<CDS_Grid>& DsGrids();

// Empties every table (the structures are deleted).
void DsTables_DestroyAll();

// The id for a new ds_list or ds_map made outside scripts (JSON decoding,
// asynchronous events); the caller fills the slot (DsLists().Set, DsMaps().Set).
int32_t DsList_NewId();
int32_t DsMap_NewId();
