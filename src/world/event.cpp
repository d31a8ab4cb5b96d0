#include "world/event.h"

#include "foundation/array.h"
#include "resources/object.h"
#include "script/event_context.h"
#include "script/instance_lookup.h"
#include "world/main_loop.h"

namespace {

InstanceObjectSource g_objectSource = nullptr;
InstanceActiveTest g_activeTest = nullptr;
TimelineMomentSource g_momentSource = nullptr;

// Runs an event with the three current-event globals set, restoring them after.
void RunWithContext(CEvent* event, CInstance* self, CInstance* other, int32_t type, int32_t number, int32_t object) {
    EventContext saved = g_eventContext;
    g_eventContext.type = type;
    g_eventContext.number = number;
    g_eventContext.object = object;
    event->Execute(self, other);
    g_eventContext.type = saved.type;
    g_eventContext.number = saved.number;
    g_eventContext.object = saved.object;
}

// Instances collected from a walk; the array grows by doubling.
struct Collected {
    cARRAY_STRUCTURE<CInstance*> items;
    int32_t count = 0;
};

bool Collect(CInstance* instance, void* context) {
    Collected* collected = static_cast<Collected*>(context);
    if (collected->count == collected->items.length)
        collected->items.setLength(collected->count == 0 ? 16 : 2 * collected->count);
    collected->items[collected->count++] = instance;
    return true;
}

}  // namespace

void Perform_Event(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number) {
    if (g_RoomChangeCode != kRoomChangeNone) return;
    int32_t foundIn = objectIndex;
    CEvent* event = Object_FindEvent(objectIndex, type, number, &foundIn);
    if (event != nullptr) RunWithContext(event, self, other, type, number, foundIn);
}

void Perform_Event_Timeline(CInstance* self, CInstance* other, int32_t timeline, int32_t moment) {
    if (g_RoomChangeCode != kRoomChangeNone || g_momentSource == nullptr) return;
    int32_t time = 0;
    CEvent* event = g_momentSource(timeline, moment, &time);
    if (event != nullptr) RunWithContext(event, self, other, kTimelineEventType, time, timeline);
}

void Event_SetTimelineMomentSource(TimelineMomentSource source) { g_momentSource = source; }

void Perform_Event_Instance(CInstance* instance, CInstance* other, int32_t type, int32_t number) {
    if (instance == nullptr) return;
    Perform_Event(instance, other, Event_InstanceObject(instance), type, number);
}

// The events run after the walk: they may deactivate instances, which moves
// them out of the active list, or change depths, which moves them within it.
// Instances are not freed while events run, so the collected ones stay valid.
void Perform_Event_All(int32_t type, int32_t number) {
    Collected collected;
    Instance_ForEachActive(Collect, &collected);
    for (int32_t i = 0; i < collected.count; ++i) {
        CInstance* instance = collected.items[i];
        if (Instance_IsMarkedForDeletion(instance) || (g_activeTest != nullptr && !g_activeTest(instance))) continue;
        Perform_Event(instance, instance, Event_InstanceObject(instance), type, number);
    }
}

void Event_SetInstanceObjectSource(InstanceObjectSource source, InstanceActiveTest activeTest) {
    g_objectSource = source;
    g_activeTest = activeTest;
}

int32_t Event_InstanceObject(CInstance* instance) {
    return g_objectSource != nullptr && instance != nullptr ? g_objectSource(instance) : -1;
}

bool Library_InitCode() { return false; }
void Library_FreeCode() {}
