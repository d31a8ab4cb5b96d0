#pragma once
// Raising events: the three entry points the rest of the world uses, and the
// library initialisation code that runs once at game start.
//
// An event is looked up in the instance's object or its nearest ancestor
// that has it (Object_FindEvent), performed with the current-event globals
// (type, number, the object it was found in) set for its duration and
// restored afterwards, so that events raised from inside events nest.
// Nothing runs while a room change is pending: the frame acts on the change
// before anything else may happen in the room being left.
#include <cstdint>

class CEvent;
class CInstance;

// Performs event (type, number) of `objectIndex` (or an ancestor) with self
// and other.
void Perform_Event(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number);
// Perform_Event for the instance's own object; nothing for a null instance.
void Perform_Event_Instance(CInstance* instance, CInstance* other, int32_t type, int32_t number);
// Perform_Event for every live instance of the current room (self = other):
// the instances of the active list as the call begins, less those that
// events destroy or deactivate before their turn.
void Perform_Event_All(int32_t type, int32_t number);

// Performs moment `moment` of a timeline: the event runs with event type
// kTimelineEventType, the moment's time as number and the timeline as object.
void Perform_Event_Timeline(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
// The timeline module answers a moment's event and its time (null when the
// timeline or the moment does not exist); until it does, no moment runs.
using TimelineMomentSource = CEvent* (*)(int32_t timeline, int32_t moment, int32_t* time);
void Event_SetTimelineMomentSource(TimelineMomentSource source);

// The object index of an instance, from the module that owns instances
// (-1 when it cannot tell), and whether an instance is still in the active
// list (not deactivated; every instance is when no test is given).  Until
// they are plugged in no instance has an object.
using InstanceObjectSource = int32_t (*)(CInstance* instance);
using InstanceActiveTest = bool (*)(CInstance* instance);
void Event_SetInstanceObjectSource(InstanceObjectSource source, InstanceActiveTest activeTest = nullptr);
int32_t Event_InstanceObject(CInstance* instance);

// The library code table: no loader fills it, so in every game this gives
// false at once.
bool Library_InitCode();
void Library_FreeCode();
