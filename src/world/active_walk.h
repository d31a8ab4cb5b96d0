#pragma once
// ActiveWalk: a walk over a room's active list for a pass whose visits may
// run events (timelines, motion, animation, drawing).
//
// Careful: events change the list being walked.  Deactivation moves an
// instance to the deactivated list, a new depth moves it within the active
// list, and new instances are inserted by depth; a walk that went on
// following the links could then leave the list, skip instances or visit
// one again (without end when an event keeps raising its depth).  So the
// walk follows the links only until the first event is about to run: the
// visitor says so with BeforeEvent, and from then on the walk goes over a
// copy of the instances still to come, passing over those deactivated
// before their turn.  An instance made during the walk is not visited.
// Most passes run no event at all and so copy nothing.
//
// The copied pointers stay valid: instances are freed only after the end
// step and when a room ends, never while events run.
#include <cstdint>

#include "foundation/array.h"
#include "world/instance.h"

struct InstanceList;

class ActiveWalk {
public:
    enum Direction { kFromHead, kFromTail };
    ActiveWalk(const InstanceList& list, Direction direction);
    ActiveWalk(const ActiveWalk&) = delete;
    ActiveWalk& operator=(const ActiveWalk&) = delete;

    // The next instance of the walk; null at its end.  (Inline: it runs
    // once per instance in passes over every instance.)
    CInstance* Next() {
        if (m_copied) return NextCopied();
        CInstance* instance = m_live;
        if (instance != nullptr) m_live = LinkOf(instance);
        return instance;
    }
    // To be called before each event a visit runs (only the first one copies).
    void BeforeEvent() {
        if (!m_copied) Copy();
    }

private:
    CInstance* LinkOf(CInstance* instance) const {
        return m_direction == kFromHead ? instance->next : instance->prev;
    }
    CInstance* NextCopied();
    void Copy();

    Direction m_direction;
    int32_t m_listCount;
    CInstance* m_live;  // the next instance while following the links
    bool m_copied = false;
    cARRAY_STRUCTURE<CInstance*> m_copy;  // once copied: the instances still to come, in walk order
    int32_t m_count = 0;
    int32_t m_at = 0;
};
