#pragma once
// The sound device object of the older sound system: starts and stops the
// device, turns sound file images into playable handles (one buffer, four
// sources that take turns), runs per-frame volume fades at the room's speed,
// and runs the one music channel (MP3, and MIDI songs played from the MP3
// file of the same name).  The newer audio system uses it for music only.
// With sound disabled ("-noaudio") every operation but SetMasterVolume does
// nothing.
#include <cstdint>

// Sources per handle: a sound can overlap itself this many times.
constexpr int kHandleSources = 4;
// The music file name buffer: names of this length or more are refused.
constexpr int kMusicNameSize = 256;

struct SoundHandle {
    uint32_t buffer = 0;
    uint32_t sources[kHandleSources] = {};
    int32_t nextSource = 0;  // the source the next play uses
    float volume = 1.0f;     // 0..1
    float fadeDelta = 0.0f;  // added once a frame while fadeSteps > 0
    int32_t fadeSteps = 0;
};

// True when "-noaudio" was given.
bool Sound_Disabled();
// The number of frames a fade over `timeMs` takes at the current room's
// speed (30 without a room; a speed below 1 counts as 1).
int32_t Sound_FadeSteps(int32_t timeMs);
// A volume as the hardware keeps it: one that is no number is silence (0).
float SoundHardware_Volume(float volume);

class SoundHardware {
public:
    void Init();
    void Quit();
    // A handle for a sound file image, or null (the reason on the console).
    SoundHandle* Load(const uint8_t* image, uint32_t length, int32_t slot);
    // Frees the handle's buffer and sources, and the handle.
    void Release(SoundHandle* handle);
    void Play(SoundHandle* handle, bool loop);
    void Stop(SoundHandle* handle);
    bool Playing(SoundHandle* handle);
    void SetMasterVolume(float volume) { m_masterVolume = SoundHardware_Volume(volume); }
    float MasterVolume() const { return m_masterVolume; }
    // Starts a fade of the handle (or of the music channel) to `target`.
    void SetVolume(SoundHandle* handle, float target, int32_t timeMs);
    void SetMusicVolume(float target, int32_t timeMs);
    // Once a frame: fades of every handle the wave table holds, then music.
    void Tick();
    void PlayMP3(const char* fileName, bool loop);
    void PlayMIDI(const char* fileName, bool loop);
    void StopMusic();
    void PauseMP3();
    void ResumeMP3();
    bool PlayingMP3();

    // The music channel's state.
    const char* MusicFileName() const { return m_musicName; }
    float MusicVolume() const { return m_musicVolume; }
    int32_t MusicFadeSteps() const { return m_musicSteps; }
    // Writes pending library and loader errors to the console.
    void CheckErrors();

private:
    void OpenMusic(const char* fileName, const char* openName, bool loop);

    float m_masterVolume = 1.0f;
    char m_musicName[kMusicNameSize] = {};
    float m_musicVolume = 1.0f;
    float m_musicDelta = 0.0f;
    int32_t m_musicSteps = 0;
};

// The one device object, from Sound_InitHardware on; null before.
SoundHardware* Sound_Hardware();
// Each handle of the wave table in table order (the fade tick walks them).
void Wave_ForEachHandle(void (*visit)(SoundHandle* handle, void* context), void* context);
