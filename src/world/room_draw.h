#pragma once
// What the game flow and the step ask of the room drawer: the window sized
// for a room, one drawing of the current room, and the views' scrolling.
// The room drawer answers once it exists; room_draw_standin.cpp stands in
// (it draws nothing and keeps the window as it is).
class CRoom;

void Room_SetWindowSize(CRoom* room);
void Room_Draw(CRoom* room);
