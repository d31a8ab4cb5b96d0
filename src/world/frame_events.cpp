/*
 * Caches, per object index, whether the object or an ancestor has the draw, draw-GUI and
 * animation-end events, as a mask of FrameEvent bits. Current rebuilds the whole table whenever
 * the objects' event-list generation differs from the one it was built for. Both queries go
 * through Current first. Indices outside the table are looked up directly on every call.
 */
#include "world/frame_events.h"

#include <vector>

#include "resources/event_table.h"
#include "resources/object.h"

namespace {

constexpr int32_t kDrawNormal = 0;
constexpr int32_t kDrawGui = 64;
constexpr int32_t kOtherAnimationEnd = 7;

struct Known {
    uint64_t generation = 0;   // never a generation of the lists
    std::vector<uint8_t> flags;
    uint8_t any = 0;
};
Known s_known;

uint8_t Lookup(int32_t objectIndex)
{
    int32_t foundIn = -1;
    uint8_t flags = 0;
    if (Object_FindEvent(objectIndex, EVENT_DRAW, kDrawNormal, &foundIn) != nullptr) flags |= kFrameEventDraw;
    if (Object_FindEvent(objectIndex, EVENT_DRAW, kDrawGui, &foundIn) != nullptr) flags |= kFrameEventDrawGui;
    if (Object_FindEvent(objectIndex, EVENT_OTHER, kOtherAnimationEnd, &foundIn) != nullptr)
        flags |= kFrameEventAnimationEnd;
    return flags;
}

const Known& Current()
{
    const uint64_t generation = Object_EventListsGeneration();
    // The rebuild is all or nothing: a negative object count gives an empty table, and `any` is
    // the OR of every mask, so masks 1 and 4 give 5.
    if (s_known.generation != generation) {
        s_known.generation = generation;
        s_known.any = 0;
        s_known.flags.assign(size_t(Object_Count() > 0 ? Object_Count() : 0), 0);
        for (size_t i = 0; i < s_known.flags.size(); ++i) {
            s_known.flags[i] = Lookup(int32_t(i));
            s_known.any |= s_known.flags[i];
        }
    }
    return s_known;
}

}  // namespace

bool FrameEvents_ObjectHas(int32_t objectIndex, FrameEvent event)
{
    const Known& known = Current();
    // Objects added since (object_add) have no events until their family
    // changes, which rebuilds the lists; they are looked up all the same.
    if (objectIndex < 0 || size_t(objectIndex) >= known.flags.size()) return (Lookup(objectIndex) & event) != 0;
    return (known.flags[size_t(objectIndex)] & event) != 0;
}

bool FrameEvents_AnyHas(FrameEvent event)
{
    const Known& known = Current();
    // A table size that differs from the object count means objects were added after the last
    // rebuild; their events were never counted, so true is the cautious answer.
    if (size_t(Object_Count() > 0 ? Object_Count() : 0) != known.flags.size()) return true;
    return (known.any & event) != 0;
}
