#pragma once
// The room table: one CRoom per room resource with its name, loaded from the
// ROOM chunk; rooms added or duplicated at run time join it.  The room
// order (room_first, room_next...) comes from the game header.
#include <cstdint>

#include "resources/game_file.h"

class CRoom;

// Name of the rooms that room_add and room_duplicate make ("__newroom5").
constexpr char kNewRoomNameFormat[] = "__newroom%d";
constexpr char kUndefinedRoomName[] = "<undefined>";

// Empties the table (and frees what it held).
void Room_Init();
// The ROOM reader: a list of entries, one room each; an empty slot stays
// empty.  False on a damaged chunk.
bool Room_Load(const WadChunk& chunk);
// Compiles the rooms' creation codes and their instances' creation codes
// (nothing to do for a game with compiled code).  Any failure is shown and
// fails the preparation.
bool Room_Prepare();
// Game end: every room freed, the table emptied.
void Room_FreeAll();

bool Room_Exists(int32_t index);
CRoom* Room_Data(int32_t index);
const char* Room_Name(int32_t index);
int32_t Room_Find(const char* name);
int32_t Room_Count();

int32_t Room_First();
int32_t Room_Last();
int32_t Room_Previous(int32_t room);
int32_t Room_Next(int32_t room);

// room_add: a new room at the end of the table; returns its index.
int32_t Room_Add();
// room_duplicate: a copy of room i (not from its definition); -1 when i names no room.
int32_t Room_Duplicate(int32_t index);
// room_assign: slot dest becomes a copy of room src, made from src's definition.
bool Room_Assign(int32_t dest, int32_t src);
