#pragma once
// The newer audio system: a fixed pool of sources shared by every playing
// sound, one listener, emitters that sounds can be attached to, and one
// voice record per started sound.  A number below kFirstVoiceId names a
// sound index, one of kFirstVoiceId or more a voice.  When every source is
// busy a new sound takes the source of the playing voice of lowest priority
// below its own.  Music goes through the sound device's music channel.
#include <cstdint>
#include <string>
#include <vector>

class SoundHardware;

constexpr int32_t kFirstVoiceId = 200000;
constexpr int32_t kDefaultChannels = 128;
// audio_channel_num refuses more than this (the pool keeps its sources): the
// pool holds a source name a channel, and no device mixes more voices than
// this at once.
constexpr int32_t kMaxChannels = 1024;
// The emitter list grows by this many places at a time.
constexpr int32_t kEmitterGrowth = 8;

struct AudioVoice {
    bool loop = false;
    bool active = false;
    bool stolen = false;  // its source was taken: still active, no longer playing
    int32_t source = -1;  // index into the pool; -1 before one is given
    int32_t id = 0;
    int32_t sound = 0;
    float priority = 1.0f;
};

struct AudioEmitter {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    bool active = false;
    float reference = 100.0f, maximum = 100000.0f, factor = 1.0f;
    float gain = 1.0f, pitch = 1.0f;
    std::vector<AudioVoice*> voices;  // not owned; null or inactive places are reused
};

// The new-audio flag: the game's option, cleared by Audio_Init when sound is
// disabled.
bool Audio_Enabled();

void Audio_Init(SoundHardware* hardware);
void Audio_Tick();
// Releases every buffer, source, voice, emitter and the listener (before
// the device closes); the sound records stay for a later Audio_Init.
void Audio_ReleaseDevice();
// The same, and the sound records go too.
void Audio_Free();
int32_t Audio_FindName(const char* name);
const uint8_t* Audio_MusicImage(const char* fileName, uint32_t* length);

int32_t Audio_System();
int32_t Audio_PlaySimple(int32_t sound, float priority, int32_t loop);
int32_t Audio_PlaySoundAt(int32_t sound, float x, float y, float z, float reference, float maximum, float factor,
                          int32_t loop, float priority);
int32_t Audio_PlaySound(int32_t emitter, int32_t sound, int32_t loop, float priority);
void Audio_StopSound(int32_t soundOrVoice);
void Audio_PauseSound(int32_t soundOrVoice);
void Audio_ResumeSound(int32_t soundOrVoice);
void Audio_PauseAll();
void Audio_ResumeAll();
void Audio_StopAll();
bool Audio_IsPlaying(int32_t soundOrVoice);
float Audio_SoundLength(int32_t soundOrVoice);
int32_t Audio_GetType(int32_t sound);
bool Audio_Exists(int32_t sound);
int32_t AudioEmitter_Create();
void AudioEmitter_Free(int32_t emitter);
bool AudioEmitter_Exists(int32_t emitter);
void AudioEmitter_Position(int32_t emitter, float x, float y, float z);
void AudioEmitter_Velocity(int32_t emitter, float x, float y, float z);
void AudioEmitter_Falloff(int32_t emitter, float reference, float maximum, float factor);
void AudioEmitter_Gain(int32_t emitter, float gain);
void AudioEmitter_Pitch(int32_t emitter, float pitch);
void Audio_ListenerPosition(float x, float y, float z);
void Audio_ListenerVelocity(float x, float y, float z);
void Audio_ListenerOrientation(float lx, float ly, float lz, float ux, float uy, float uz);
void Audio_MasterGain(float gain);
void Audio_FalloffSetModel(int32_t model);
void Audio_ChannelNum(int32_t count);
void Audio_PlayMusic(int32_t sound, bool loop);
void Audio_StopMusic();
void Audio_PauseMusic();
void Audio_ResumeMusic();

// For tests and the benchmark.
int32_t Audio_ChannelCount();
int32_t Audio_NextVoiceId();
const AudioVoice* Audio_Voice(int32_t id);
const AudioEmitter* Audio_Emitter(int32_t emitter);
int32_t Audio_FalloffModel();
