#pragma once
// What the game flow and the step ask of the room drawer: the window sized
// for a room, one drawing of the current room, and the views' scrolling.
class CRoom;

void Room_SetWindowSize(CRoom* room);
void Room_Draw(CRoom* room);
