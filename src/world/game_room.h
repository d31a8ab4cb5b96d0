#pragma once
// Starting and ending the game and its rooms (StartGame, EndGame,
// StartRoom, EndRoom are declared in game_flow.h).
//
// Entering a room runs, in order: each new instance's create event and its
// instance creation code (in the order the game's option chooses), the
// game-start event when the game has just started, the room's creation code
// on a temporary instance, the room-start event, and one drawing.  Leaving
// a room runs the room-end event (and game-end when the game ends);
// persistent instances are carried into the next room, a persistent room
// keeps its state, and any other room's state is freed.
#include <cstdint>

class CRoom;

// The index of the current room (the built-in variable room); -1 before any.
int32_t Run_CurrentRoomIndex();
// The kept state of a room index (a persistent room left earlier, or the
// current room); null when there is none.
CRoom* Run_RoomState(int32_t index);
// Number of persistent instances waiting to be taken over by the next room.
int32_t Run_PersistentCount();
// Number of room-state slots (Run_RoomState answers each, null when empty).
int32_t Run_RoomStateCount();

// Loading a saved game: FreeStates deletes every room state (the running
// room's instances leave the instance table and their objects' lists) and
// the carried persistent instances; InstallStates then takes `count` loaded
// states (null for an absent one), makes `current` the running room, enters
// its instances into the instance table and its active ones into their
// objects' lists, in id order: the order in which they were made.  No event
// runs.
void GameRoom_FreeStates();
void GameRoom_InstallStates(CRoom* const* states, int32_t count, int32_t current);

// Makes the script engine's lookups (Instance_Find, Object_Find, walks over
// the current room and an object's instances; they answer from the world
// from the start, unless a test installed its own) and the event layer
// answer from the world.  StartGame calls it; tests may call it directly.
void GameRoom_InstallLookups();

// End of the run (after EndGame, when the game ran): every room state, the
// room table and every instance still entered are freed; no event runs.
void GameRoom_FreeAll();
