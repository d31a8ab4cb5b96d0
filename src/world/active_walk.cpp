#include "world/active_walk.h"

#include "world/instance.h"
#include "world/room.h"

ActiveWalk::ActiveWalk(const InstanceList& list, Direction direction)
    : m_direction(direction), m_listCount(list.count), m_live(direction == kFromHead ? list.head : list.tail) {}

CInstance* ActiveWalk::NextCopied() {
    while (m_at < m_count) {
        CInstance* instance = m_copy[m_at++];
        if (!instance->deactivated) return instance;
    }
    return nullptr;
}

void ActiveWalk::Copy() {
    m_copied = true;
    // No event has run in this walk yet, so the links are as they were when it
    // began: at most the list's count of instances is still to come.
    m_copy.setLength(m_listCount);
    for (CInstance* instance = m_live; instance != nullptr && m_count < m_listCount; instance = LinkOf(instance))
        m_copy[m_count++] = instance;
}
