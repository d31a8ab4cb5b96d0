// Stand-in for the room drawer until it is built: a room draws nothing and
// the window keeps its size.  The step's order around these calls is real.
#include "world/room_draw.h"

void Room_SetWindowSize(CRoom*) {}
void Room_Draw(CRoom*) {}
