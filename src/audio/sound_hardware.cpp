/*
 * Drives the older sound device through the platform audio device calls. Load binds one buffer to
 * kHandleSources sources, and Play cycles through those sources so that a sound can overlap
 * itself. Volume changes are not applied at once: SetVolume and SetMusicVolume store a delta for
 * each frame and a step count, and Tick, once a frame, advances every wave-table handle and then
 * the music level. A non-empty m_musicName marks open music, and most operations return at once
 * when sound is disabled.
 */
#include "audio/sound_hardware.h"

#include <cmath>
#include <cstring>
#include <string>

#include "audio/music_channel.h"
#include "foundation/console.h"
#include "platform/audio_device.h"
#include "world/command_line.h"
#include "world/main_loop.h"
#include "world/room.h"

bool Sound_Disabled() { return g_RunSettings.noAudio; }

int32_t Sound_FadeSteps(int32_t timeMs) {
    // At speed 60 a frame is 16 ms, so a 1000 ms fade takes 62 steps. At speed 1500 the frame
    // would be 0 ms and is raised to 1.
    int32_t speed = g_RunRoom != nullptr ? g_RunRoom->speed : 30;
    // A room may run at speed 0 (or below); the main loop runs it at 1 step a
    // second, and so does a fade: never a division by zero.
    if (speed < 1) speed = 1;
    int32_t frameMs = 1000 / speed;
    if (frameMs < 1) frameMs = 1;
    int32_t steps = timeMs / frameMs;
    // A time shorter than one frame, including zero or a negative time, still fades in one step.
    return steps < 1 ? 1 : steps;
}

// Kept as NaN, a volume would poison every later fade of the sound and be
// refused by the device at every tick.
float SoundHardware_Volume(float volume) { return std::isnan(volume) ? 0.0f : volume; }

void SoundHardware::CheckErrors() {
    if (!AudioDevice_IsOpen()) return;
    // Each pending error is taken from the device and printed in hex and decimal.
    int32_t error = AudioDevice_TakeError();
    if (error != 0) dbg_csol.Output("AL Error : %08x(%d)\n", error, error);
    int32_t loaderError = AudioDevice_TakeLoaderError();
    if (loaderError != 0) dbg_csol.Output("ALUT Error : %s\n", AudioDevice_LoaderErrorText(loaderError));
}

void SoundHardware::Init() {
    if (Sound_Disabled()) return;
    m_musicName[0] = '\0';
    AudioDevice_Open();
    CheckErrors();
}

void SoundHardware::Quit() {
    if (Sound_Disabled()) return;
    MCI_Shutdown();
    AudioDevice_Close();
}

SoundHandle* SoundHardware::Load(const uint8_t* image, uint32_t length, int32_t) {
    if (Sound_Disabled() || !AudioDevice_IsOpen()) return nullptr;
    uint32_t buffer = AudioDevice_BufferFromImage(image, length);
    int32_t loaderError = AudioDevice_TakeLoaderError();
    // A zero buffer with no loader error still fails, reported as code -1.
    if (loaderError != 0 || buffer == 0) {
        if (loaderError == 0) loaderError = -1;
        dbg_csol.Output("ALUT error on load %08x(%d) : %s\n", loaderError, loaderError,
                        AudioDevice_LoaderErrorText(loaderError));
        AudioDevice_DeleteBuffer(buffer);
        return nullptr;
    }
    // Library errors are checked only after the loader succeeded.
    int32_t error = AudioDevice_TakeError();
    if (error != 0) {
        dbg_csol.Output("AL error on load %08x(%d)\n", error, error);
        AudioDevice_DeleteBuffer(buffer);
        return nullptr;
    }
    auto* handle = new SoundHandle;
    handle->buffer = buffer;
    // If the sources cannot be made, the buffer and the handle are freed, so no half-built handle
    // is left.
    if (!AudioDevice_GenSources(handle->sources, kHandleSources)) {
        CheckErrors();
        AudioDevice_DeleteBuffer(buffer);
        delete handle;
        return nullptr;
    }
    CheckErrors();
    // Every source shares the one buffer, so any of them can play the sound.
    for (uint32_t source : handle->sources) {
        AudioDevice_SetBuffer(source, buffer);
        CheckErrors();
    }
    return handle;
}

void SoundHardware::Release(SoundHandle* handle) {
    if (handle == nullptr) return;
    // This runs even with sound disabled.
    AudioDevice_DeleteSources(handle->sources, kHandleSources);
    AudioDevice_DeleteBuffer(handle->buffer);
    delete handle;
}

void SoundHardware::Play(SoundHandle* handle, bool loop) {
    if (Sound_Disabled() || handle == nullptr) return;
    uint32_t source = handle->sources[handle->nextSource];
    // With four sources, the fifth play takes the first source again.
    handle->nextSource = (handle->nextSource + 1) % kHandleSources;
    // The gain is the handle volume times the master volume, for example 0.5 × 0.8 = 0.4.
    AudioDevice_SetGain(source, handle->volume * m_masterVolume);
    AudioDevice_SetLooping(source, loop);
    AudioDevice_Play(source);
}

void SoundHardware::Stop(SoundHandle* handle) {
    if (Sound_Disabled() || handle == nullptr) return;
    for (uint32_t source : handle->sources) {
        AudioDevice_Stop(source);
        CheckErrors();
    }
}

bool SoundHardware::Playing(SoundHandle* handle) {
    if (Sound_Disabled() || handle == nullptr) return false;
    for (uint32_t source : handle->sources)
        if (AudioDevice_State(source) == SourceState::Playing) return true;
    return false;
}

void SoundHardware::SetVolume(SoundHandle* handle, float target, int32_t timeMs) {
    if (Sound_Disabled() || handle == nullptr) return;
    int32_t steps = Sound_FadeSteps(timeMs);
    target = SoundHardware_Volume(target);
    // Computed in double and then stored as float. Going from 1.0 to 0.25 over 15 steps gives
    // -0.05 a frame.
    handle->fadeDelta = static_cast<float>((static_cast<double>(target) - handle->volume) / steps);
    handle->fadeSteps = steps;
}

void SoundHardware::SetMusicVolume(float target, int32_t timeMs) {
    if (Sound_Disabled()) return;
    int32_t steps = Sound_FadeSteps(timeMs);
    target = SoundHardware_Volume(target);
    // With no music name set, the level is stored at once and no fade runs.
    if (m_musicName[0] == '\0') {
        m_musicVolume = target;
        return;
    }
    m_musicDelta = static_cast<float>((static_cast<double>(target) - m_musicVolume) / steps);
    m_musicSteps = steps;
}

void SoundHardware::Tick() {
    if (Sound_Disabled()) return;
    CheckErrors();
    Wave_ForEachHandle(
        [](SoundHandle* handle, void* context) {
            // The context carries the device object because the visitor is a plain function
            // pointer.
            if (handle->fadeSteps <= 0) return;
            auto* self = static_cast<SoundHardware*>(context);
            float volume = handle->volume + handle->fadeDelta;
            // Clamped to 0..1, so a target above 1 ends at 1.
            handle->volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
            handle->fadeSteps -= 1;
            for (uint32_t source : handle->sources) {
                // Stopped sources are skipped; Play sets the handle's volume when it uses them
                // again.
                if (AudioDevice_State(source) != SourceState::Playing) continue;
                AudioDevice_SetGain(source, handle->volume * self->m_masterVolume);
                self->CheckErrors();
            }
        },
        this);
    if (m_musicSteps > 0) {
        m_musicSteps -= 1;
        // Not clamped here: MCI_SetVolume keeps negative levels as 0.
        m_musicVolume += m_musicDelta;
        MCI_SetVolume(m_musicVolume);
    }
    MCI_Update();
}

void SoundHardware::OpenMusic(const char* fileName, const char* openName, bool loop) {
    // Music that is already open is stopped first, even when the new name is then refused.
    if (m_musicName[0] != '\0') StopMusic();
    if (fileName == nullptr || strlen(fileName) >= kMusicNameSize || strlen(openName) >= kMusicNameSize) {
        dbg_csol.Output("error opening mp3 file %s - %s\n", fileName != nullptr ? fileName : "",
                        "The file name is too long.");
        return;
    }
    // The kept name is the one asked for, such as song.mid, while the file opened may be song.mp3.
    strcpy(m_musicName, fileName);
    MCI_OpenAndPlay(openName, loop);
}

void SoundHardware::PlayMP3(const char* fileName, bool loop) {
    if (Sound_Disabled()) return;
    OpenMusic(fileName, fileName, loop);
}

void SoundHardware::PlayMIDI(const char* fileName, bool loop) {
    if (Sound_Disabled() || fileName == nullptr) return;
    // A song is played from the MP3 file of the same name beside it; only a
    // real ".mid" or ".midi" extension is replaced ("song.midi" is song.mp3).
    std::string name = fileName;
    size_t dot = name.rfind('.');
    // The comparison is case-sensitive, so song.MID is opened as named.
    if (dot != std::string::npos && (name.compare(dot, std::string::npos, ".mid") == 0 ||
                                     name.compare(dot, std::string::npos, ".midi") == 0))
        name.replace(dot, std::string::npos, ".mp3");
    OpenMusic(fileName, name.c_str(), loop);
}

void SoundHardware::StopMusic() {
    if (Sound_Disabled()) return;
    // Clearing the name first makes later SetMusicVolume calls store levels directly.
    m_musicName[0] = '\0';
    MCI_StopAndClose();
}

void SoundHardware::PauseMP3() {
    if (!Sound_Disabled()) MCI_Pause();
}

void SoundHardware::ResumeMP3() {
    if (!Sound_Disabled()) MCI_Resume();
}

bool SoundHardware::PlayingMP3() { return !Sound_Disabled() && MCI_IsPlaying(); }
