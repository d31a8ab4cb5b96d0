#pragma once
// The room order: the room indices in the order of the game (room_first,
// room_next and the like), copied from the game header.
#include <cstdint>

#include "resources/game_file.h"

// Copies the room order of the header at `header` (file offset of its data,
// `size` bytes) for that header version.  A count below 1 leaves the order
// empty; a count whose entries do not fit in the header is a damaged file.
bool Room_LoadOrder(const WadChunk& header, int version);
int RoomOrder_Count();
// Entry i of the order; -1 outside it.
int32_t RoomOrder_Get(int index);
// Empties the order (game end, and before a new file).
void RoomOrder_Clear();
