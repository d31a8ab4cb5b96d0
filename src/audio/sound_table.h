#pragma once
// The older sound system's resources: CSound (one sound resource), the
// sound table indexed like the game file's SOND list, and the wave table of
// slots whose handles the sound device plays.  Music sounds (kinds 1 and 3)
// get slots without handles and play through the music channel by file name.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_services.h"

struct SoundHandle;
struct WadChunk;

// Sound kinds of the SOND entry.
constexpr int32_t kSoundKindNormal = 0;
constexpr int32_t kSoundKindMusic = 1;
constexpr int32_t kSoundKind3D = 2;
constexpr int32_t kSoundKindMultimedia = 3;

class CSound {
public:
    CSound() { Free(); }
    ~CSound() { Free(); }
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    void Free();
    // From a SOND entry at a file offset (checked by the caller).
    bool LoadFromChunk(uint32_t entry);
    bool LoadFromFile(const char* path, int32_t kind, bool preload);
    // Loads the wave data into a new wave slot (when it has none).
    void Restore();
    // Releases the wave slot (its buffer and sources with it).
    void Discard();
    // The wave slot, restored first when there is none; -1 when it cannot be.
    int32_t GetSoundId();
    void Preload() {
        if (preload) Restore();
    }

    int32_t kind = -1;  // -1: no sound loaded
    std::string extension;
    std::string fileName;
    std::vector<uint8_t> data;  // the file's bytes for sounds added at run time
    bool hasData = false;
    bool preload = true;
    int32_t effects = 0;
    double volume = 1.0;
    double pan = 0.0;
    int32_t waveSlot = -1;
    // The embedded file image (null when none) and its AUDO index.
    const uint8_t* image = nullptr;
    uint32_t imageLength = 0;
    int32_t audoIndex = -1;
};

// ---- The sound table (its loader hooks are in sound_services.h) --------------
bool Sound_Exists(int32_t index);
CSound* Sound_Data(int32_t index);
int32_t Sound_Number();
// A fresh copy of the name; "<undefined>" for a missing sound, "" for none.
std::string Sound_GetName(int32_t index);
int32_t Sound_Add(const char* path, int32_t kind, bool preload);
bool Sound_Replace(int32_t index, const char* path, int32_t kind, bool preload);
bool Sound_Delete(int32_t index);

// ---- The wave table ------------------------------------------------------------
struct WaveSlot {
    bool inUse = false;
    int32_t kind = 0;  // 1 for music (kinds 1 and 3)
    SoundHandle* handle = nullptr;
};
int32_t Wave_NewSlot(int32_t kind);
int32_t Wave_SlotFromImage(int32_t kind, const uint8_t* image, uint32_t length);
// Frees the slot's handle and gives the slot back (once: a free slot stays free).
void Wave_ReleaseSlot(int32_t slot);
const WaveSlot* Wave_Slot(int32_t slot);
int32_t Wave_SlotCount();
// Empties the wave table, releasing every handle.
void Wave_Clear();

void Sound_Play(const char* fileName, int32_t slot, bool loop);
void Sound_Stop(const char* fileName, int32_t slot);
bool Sound_IsPlaying(const char* fileName, int32_t slot);
void Sound_StopAll();
void Sound_Volume(int32_t slot, float volume, int32_t timeMs);
void Sound_GlobalVolume(float volume);
// The current music file name ("" when none).
const std::string& Sound_MusicFileName();
void Sound_SetMusicFileName(const std::string& name);
// The embedded image of a music file of either system (null when none).
const uint8_t* Sound_MusicImage(const char* fileName, uint32_t* length);
