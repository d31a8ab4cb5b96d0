// A room's instance lists: the active list in depth order and the
// deactivated list, both linked through the instances' next and prev fields.
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/room.h"

CInstance* CRoom::AddNewInstance(float x, float y, int32_t objectIndex) {
    auto* instance = new CInstance(x, y, Instance_NextId(), objectIndex, true);
    instance->CreatePhysicsFixture(this);
    AddInstance(instance);
    return instance;
}

void CRoom::AddInstance(CInstance* instance) {
    InsertByDepth(instance);
    InstanceTable_Insert(instance);
}

void CRoom::RemoveInstance(CInstance* instance) {
    InstanceTable_Remove(instance);
    Unlink(instance->deactivated ? &m_deactivated : &m_active, instance);
    delete instance;
}

// Careful: removing unlinks the current instance, so the next one is taken first.
void CRoom::RemoveMarkedInstances() {
    // Most steps destroy nothing: then no instance anywhere is marked.
    if (decltype(CInstance::markedForDeletion)::SetCount() == 0) return;
    CInstance* instance = m_active.head;
    while (instance != nullptr) {
        CInstance* next = instance->next;
        if (instance->markedForDeletion) RemoveInstance(instance);
        instance = next;
    }
}

void CRoom::UpdateActive() {
    CInstance* instance = m_deactivated.head;
    while (instance != nullptr) {
        CInstance* next = instance->next;
        if (!instance->deactivated) {
            Unlink(&m_deactivated, instance);
            InsertByDepth(instance);
            instance->JoinObjectList();
        }
        instance = next;
    }
    instance = m_active.head;
    while (instance != nullptr) {
        CInstance* next = instance->next;
        if (instance->deactivated) {
            Unlink(&m_active, instance);
            Append(&m_deactivated, instance);
            instance->LeaveObjectList();
        }
        instance = next;
    }
}

void CRoom::DeleteList(InstanceList* list) {
    CInstance* instance = list->head;
    while (instance != nullptr) {
        CInstance* next = instance->next;
        InstanceTable_Remove(instance);
        delete instance;
        instance = next;
    }
    *list = InstanceList();
}

void CRoom::ClearActive() { DeleteList(&m_active); }
void CRoom::ClearDeactivated() { DeleteList(&m_deactivated); }

void CRoom::SetInstanceDepth(CInstance* instance, float depth) {
    if (depth == instance->GetDepth()) return;
    instance->StoreDepth(depth);
    if (instance->deactivated) return;
    Unlink(&m_active, instance);
    InsertByDepth(instance);
}

void CRoom::UnlinkActive(CInstance* instance) { Unlink(&m_active, instance); }

// Goes before the first instance of strictly greater depth, so that among
// equal depths a later insertion stands after the earlier ones.  The common
// case, a depth no smaller than the tail's, appends at once.
void CRoom::InsertByDepth(CInstance* instance) {
    if (m_active.tail == nullptr || m_active.tail->GetDepth() <= instance->GetDepth()) {
        Append(&m_active, instance);
        return;
    }
    CInstance* at = m_active.head;
    while (at->GetDepth() <= instance->GetDepth()) at = at->next;
    instance->next = at;
    instance->prev = at->prev;
    (at->prev != nullptr ? at->prev->next : m_active.head) = instance;
    at->prev = instance;
    ++m_active.count;
}

void CRoom::Append(InstanceList* list, CInstance* instance) {
    instance->next = nullptr;
    instance->prev = list->tail;
    (list->tail != nullptr ? list->tail->next : list->head) = instance;
    list->tail = instance;
    ++list->count;
}

void CRoom::Unlink(InstanceList* list, CInstance* instance) {
    (instance->prev != nullptr ? instance->prev->next : list->head) = instance->next;
    (instance->next != nullptr ? instance->next->prev : list->tail) = instance->prev;
    instance->next = instance->prev = nullptr;
    --list->count;
}
