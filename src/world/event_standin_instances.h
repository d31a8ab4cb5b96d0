#pragma once
// Stand-in for the room's instances until the instances and rooms modules
// exist: just enough for events to run end to end.  Entering a room makes
// one instance per instance record of its ROOM entry (object, id, position)
// and runs the create events, then the game-start and room-start events;
// a step runs the begin-step, step and end-step events of every instance;
// leaving a room runs the room-end (and game-end) events and deletes them.
// Instance creation code, room creation code, and everything else a room
// does, are left to those modules, which replace this file.
#include <cstdint>

class CInstance;

// Plugs the stand-in's instances into the script engine's lookups and the
// event layer (which object an instance is of).
void EventStandIn_Install();
void EventStandIn_StartRoom(int32_t roomIndex, bool gameStart);
void EventStandIn_Step();
void EventStandIn_EndRoom(bool gameEnd);
// Deletes every instance without events.
void EventStandIn_Clear();

// For tests: an instance of an object at the end of the room's list.
CInstance* EventStandIn_AddInstance(int32_t id, int32_t objectIndex);
void EventStandIn_MarkDeleted(CInstance* instance);
int32_t EventStandIn_InstanceCount();
