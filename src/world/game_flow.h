#pragma once
// What the main loop asks of the game's flow and its rooms: starting and
// ending the game and rooms, one step, loading a saved game, and the current
// room's speed.  game_room.cpp and step.cpp own them; saved_game.cpp loads
// saved games.
struct CRoom;

// Starts the game: the first room is entered.  False when the game cannot
// start (the extensions failed to initialise, or there is no room to enter).
bool StartGame();
void EndGame();
void StartRoom(int index, bool gameStart);
void EndRoom(bool gameEnd);
// One step of the game in its fixed order.
void DoAStep();
// Loads a game saved with game_save; false when it cannot (a missing file
// quietly; a file that cannot be read, or is damaged or foreign, with a
// message; the running game is then unchanged).
bool Command_LoadGame(const char* fileName);

// Steps per second of a room (the frame raises a speed below 1 to 1).
int Room_GetSpeed(const CRoom* room);
void Room_SetSpeed(CRoom* room, int speed);
