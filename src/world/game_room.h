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

// Makes the script engine's lookups (Instance_Find, Object_Find, walks over
// the current room and an object's instances) and the event layer answer
// from the world.  StartGame installs them; tests may call it directly.
void GameRoom_InstallLookups();

// End of the run (after EndGame, when the game ran): every room state, the
// room table and every instance still entered are freed; no event runs.
void GameRoom_FreeAll();
