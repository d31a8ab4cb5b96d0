#pragma once
// What start-up, the game-file loader, the main loop and shutdown ask of the
// audio subsystem: the readers of the sound chunks, preparation, the
// per-frame update, the sound-name lookup and the release at the end.  Which
// of the two sound systems runs is chosen by the game's new-audio option.
#include <cstdint>

class IniFile;
struct WadChunk;

// ---- Sound chunks of the game data file ---------------------------------------
// Empties the older sound table (the sound module's Init step of pass 2).
void Sound_Free();
// "SOND" for the older system / the new audio system.  False (with the
// loader's error recorded) for an entry outside the chunk.
bool Sound_Init(const WadChunk& chunk);
bool Audio_Load(const WadChunk& chunk);
// "AUDO" for the older system / the new audio system.  False for an entry
// outside the chunk, or a sound that needs its image naming an index past
// the chunk's count.
bool Wave_Init(const WadChunk& chunk);
bool Audio_WAVs(const WadChunk& chunk);

// ---- Preparation, in this order ---------------------------------------------
// Starts the sound device and the new audio system; its result is always false.
bool Sound_InitHardware();
// Always true.
bool Sound_Prepare();
void Audio_Prepare();

// ---- Frame, hooks and lookup ---------------------------------------------------
// Once a frame, also while paused: fades, music, emitters and voices.
void Sound_Tick();
// The sound module's start-up hook (does nothing).
void Sound_InitModule();
// The sound layer's ini hook (does nothing).
void Sound_Nop(IniFile* options);
// The index of the first sound with this exact name, or -1.
int32_t Sound_Find(const char* name);

// ---- Shutdown -----------------------------------------------------------------
bool Sound_QuitHardware();
void Sound_FreeAll();
