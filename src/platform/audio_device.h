#pragma once
// The sound device: OpenAL Soft with freealut, behind names of our own so
// that the audio subsystem never sees a library type.  Buffers and sources
// are plain numbers (0 is never a valid buffer).  Every call is made on the
// main thread; the library mixes on its own thread.
//
// Headless runs pick OpenAL Soft's back end through its own environment:
// ALSOFT_DRIVERS=null mixes into nothing, ALSOFT_DRIVERS=wave (with a config
// file named by ALSOFT_CONF holding "[wave] file = out.wav") writes the mix.
#include <cstddef>
#include <cstdint>

enum class SourceState { Initial, Playing, Paused, Stopped };

// Opens the default device and makes its context current (alutInit).
// False, with the reason on the debug console, when no device opens.
bool AudioDevice_Open();
// Releases every buffer and source still held, then the device (alutExit).
void AudioDevice_Close();
bool AudioDevice_IsOpen();

// The pending error of the library (0 none) and of the loader (0 none),
// each cleared by reading; the loader's text for a loader error.
int32_t AudioDevice_TakeError();
int32_t AudioDevice_TakeLoaderError();
const char* AudioDevice_LoaderErrorText(int32_t error);

// A buffer from a sound file image in memory (WAV, AU, raw as freealut reads
// them); 0 when the image cannot be decoded (the loader error stays pending;
// a damaged image leaves "corrupt or truncated data").
uint32_t AudioDevice_BufferFromImage(const uint8_t* image, size_t length);
// False when a WAV or AU image's chunks or header claim more bytes than the
// image holds; other images are the loader's to judge.
bool AudioDevice_ImageIsWhole(const uint8_t* image, size_t length);
// A buffer from 16-bit PCM samples (interleaved when stereo); 0 on failure.
uint32_t AudioDevice_BufferFromPcm(const int16_t* samples, size_t frames, int channels, int rate);
void AudioDevice_DeleteBuffer(uint32_t buffer);
struct BufferInfo {
    int32_t size = 0, bits = 0, channels = 0, frequency = 0;
};
bool AudioDevice_BufferInfo(uint32_t buffer, BufferInfo* info);

// Sources: made in groups; false (nothing made) on a library error.
bool AudioDevice_GenSources(uint32_t* sources, int count);
void AudioDevice_DeleteSources(const uint32_t* sources, int count);
SourceState AudioDevice_State(uint32_t source);
void AudioDevice_SetBuffer(uint32_t source, uint32_t buffer);  // 0 detaches
void AudioDevice_SetGain(uint32_t source, float gain);
void AudioDevice_SetPitch(uint32_t source, float pitch);
void AudioDevice_SetLooping(uint32_t source, bool loop);
void AudioDevice_SetRelative(uint32_t source, bool relative);
void AudioDevice_SetPosition(uint32_t source, float x, float y, float z);
void AudioDevice_SetVelocity(uint32_t source, float x, float y, float z);
void AudioDevice_SetFalloff(uint32_t source, float reference, float maximum, float factor);
void AudioDevice_SetReferenceDistance(uint32_t source, float reference);
void AudioDevice_SetMaxDistance(uint32_t source, float maximum);
void AudioDevice_SetRolloff(uint32_t source, float factor);
void AudioDevice_Play(uint32_t source);
void AudioDevice_Stop(uint32_t source);
void AudioDevice_Pause(uint32_t source);
// Streaming: buffers queued on a source and taken back once played.
void AudioDevice_Queue(uint32_t source, uint32_t buffer);
// The number of queued buffers already played; `Unqueue` takes one back (0 when none).
int AudioDevice_Processed(uint32_t source);
uint32_t AudioDevice_Unqueue(uint32_t source);
void AudioDevice_FillBuffer(uint32_t buffer, const int16_t* samples, size_t frames, int channels, int rate);
// Buffers made empty, for streaming.
bool AudioDevice_GenBuffers(uint32_t* buffers, int count);
void AudioDevice_DeleteBuffers(const uint32_t* buffers, int count);

// The listener.
void AudioDevice_ListenerPosition(float x, float y, float z);
void AudioDevice_ListenerVelocity(float x, float y, float z);
void AudioDevice_ListenerOrientation(const float lookAtAndUp[6]);
void AudioDevice_ListenerGain(float gain);
float AudioDevice_ListenerGainValue();
// Falloff models: 0 none, 1..6 inverse, inverse clamped, linear, linear
// clamped, exponent, exponent clamped.  False for any other number.
bool AudioDevice_DistanceModel(int model);

// How many buffers and sources made through this layer are still held: what
// a release leaves behind shows here.
int AudioDevice_LiveBuffers();
int AudioDevice_LiveSources();
