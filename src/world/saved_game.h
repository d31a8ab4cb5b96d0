#pragma once
// Saved games: one file holding the run globals, the global variables and
// the state of every room that has one (the current room and the persistent
// rooms left earlier), so that loading it puts the player back into the same
// room with the same instances.  Sounds, particles, data structures,
// physics worlds, the random generator's state and the input state are not
// part of it: the format has no field for them.
//
// The file is the byte image of one CStream, little-endian:
//   i32 540, i32 game id, i32 current room, i32 transition_kind, i32 score,
//   i32 lives, f64 health, i32 cursor_sprite, i32 step counter, bool draw
//   flag; the global variables record (version 700); i32 N, then per room
//   index 0..N-1 a bool "present" and, when present, the room-state record
//   (version 540, with its instances and their variables); i32 the last
//   instance id; i32 the last tile id.
//
// game_save asks for the save and game_load for the load; both happen at
// the end of the frame, between two steps, so that the file holds a whole
// step and the game goes on from the same point after a load.  A load reads
// and checks the whole file before it changes anything: a damaged or
// foreign file leaves the running game as it was and says why.
#include <cstdint>
#include <string>

class CStream;

constexpr int32_t kSavedGameVersion = 540;
// The stream a save starts with.
constexpr int32_t kSavedGameInitialCapacity = 32768;

constexpr char kSavedGameOtherVersion[] = "Cannot load game saved with other version.";
constexpr char kSavedGameOtherGame[] = "This is a save file for a different game!";

// Writes the run state in the saved-game form.
void SavedGame_Write(CStream* stream);
// Checks a saved game's bytes from end to end (versions, the game id, every
// count and length against the bytes left, the kind of every value, the
// current room's state): "" when the loader can take them, else the message
// that says why not.
std::string SavedGame_Check(const uint8_t* bytes, int32_t size);

// Writes the saved game to a path now (through a temporary file renamed
// into place).  A failure is reported as a run-time error (not fatal); the
// file at the path is then untouched.
bool Command_SaveGame(const char* path);
// Command_LoadGame (game_flow.h) reads, checks and loads a path.

// game_save: builds the save at once and hands its bytes to a background
// writer (temporary file, flushed, renamed into place), so that the game
// does not wait for the disk; every file access waits for the writer first.
void SavedGame_Save(const char* path);
// The end of the frame: reports a background save that failed.
void SavedGame_CollectBackgroundSave();
