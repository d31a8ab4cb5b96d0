// The sound family: the older sound system (sound_*), the newer audio
// system (audio_*), CD audio (cd_*) and raw music-channel commands.  Which
// system answers is the game's choice: the older system's handlers that play
// or change a sound do nothing under the newer one, and the newer system's
// handlers do nothing under the older one.
#include <cstdint>
#include <string>

#include "audio/audio_system.h"
#include "audio/cd_audio.h"
#include "audio/music_channel.h"
#include "audio/sound_table.h"
#include "builtins/media_families.h"
#include "foundation/int_math.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "script/script_value.h"

namespace {

// Handlers share the function-table signature. Self and other are left unnamed because no sound
// built-in reads them.
#define SOUND_HANDLER(name) \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/, \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

// An argument index at or past argc reads as 0. The real field is read whatever the value's kind.
double Real(int32_t argc, const ScriptValue* args, int32_t i) { return i < argc ? args[i].real : 0.0; }
float Float(int32_t argc, const ScriptValue* args, int32_t i) { return static_cast<float>(Real(argc, args, i)); }
// Rounds to the nearest integer, so 1.7 becomes 2 and -0.2 becomes 0.
int32_t Int(int32_t argc, const ScriptValue* args, int32_t i) { return int_math::RoundToInt32(Real(argc, args, i)); }
void SetReal(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }

// The older system's sound named by argument 0, or null after reporting it.
CSound* SoundArg(int32_t argc, const ScriptValue* args) {
    // Reports through Error_Show_Action and returns null. Every caller stops when it gets null.
    CSound* sound = Sound_Data(Int(argc, args, 0));
    if (sound == nullptr) Error_Show_Action("Sound does not exist.", false);
    return sound;
}

// ---- The older system ------------------------------------------------------------

void PlayOld(int32_t argc, const ScriptValue* args, bool loop) {
    // Under the newer system, sound_play and sound_loop return before looking up the sound, so a
    // bad index is not reported.
    if (Audio_Enabled()) return;
    CSound* sound = SoundArg(argc, args);
    if (sound == nullptr) return;
    // GetSoundId gives the slot that both playback and the volume call address. The file name and
    // slot together name what is played.
    int32_t slot = sound->GetSoundId();
    Sound_Play(sound->fileName.c_str(), slot, loop);
    // The stored volume reaches the sound at the next frame.
    Sound_Volume(slot, static_cast<float>(sound->volume), 1);
}

SOUND_HANDLER(F_SoundPlay) { PlayOld(argc, args, false); }
SOUND_HANDLER(F_SoundLoop) { PlayOld(argc, args, true); }

SOUND_HANDLER(F_SoundStop) {
    if (Audio_Enabled()) return;
    // Stopping needs both the file name and the slot, like playing.
    if (CSound* sound = SoundArg(argc, args)) Sound_Stop(sound->fileName.c_str(), sound->GetSoundId());
}

SOUND_HANDLER(F_SoundStopAll) {
    // Only the older system's sounds are stopped, and only while the newer system is off.
    if (!Audio_Enabled()) Sound_StopAll();
}

SOUND_HANDLER(F_SoundIsPlaying) {
    // Answers under both systems and never reports. A missing sound gives 0.
    CSound* sound = Sound_Data(Int(argc, args, 0));
    SetReal(result, sound != nullptr && Sound_IsPlaying(sound->fileName.c_str(), sound->GetSoundId()) ? 1 : 0);
}

SOUND_HANDLER(F_SoundVolume) {
    if (Audio_Enabled()) return;
    CSound* sound = SoundArg(argc, args);
    if (sound == nullptr) return;
    // The level is stored on the sound so a later sound_play or sound_loop reapplies it. Here it
    // is passed with 0 where PlayOld passes 1.
    sound->volume = Real(argc, args, 1);
    Sound_Volume(sound->GetSoundId(), static_cast<float>(sound->volume), 0);
}

SOUND_HANDLER(F_SoundFade) {
    if (Audio_Enabled()) return;
    // Argument 2 is rounded and passed as Sound_Volume's third value. The level is not stored on
    // the sound, so after fading to 0.2 with a stored 1.0, the next sound_play sets 1.0 again.
    if (CSound* sound = SoundArg(argc, args)) Sound_Volume(sound->GetSoundId(), Float(argc, args, 1), Int(argc, args, 2));
}

SOUND_HANDLER(F_SoundGlobalVolume) {
    // Applies only while the newer system is off.
    if (!Audio_Enabled()) Sound_GlobalVolume(Float(argc, args, 0));
}

// Accepted and ignored, with the result left untouched.
SOUND_HANDLER(F_SoundNothing) {}

// Pan, effects and 3-D placement are recorded nowhere in this system: the
// handlers check the sound and make sure its wave data is loaded.
SOUND_HANDLER(F_SoundRestoreOnly) {
    // Under the newer system this returns before the sound is checked, so nothing is reported.
    if (Audio_Enabled()) return;
    // The slot number itself is discarded.
    if (CSound* sound = SoundArg(argc, args)) sound->GetSoundId();
}

SOUND_HANDLER(F_SoundRestoreAlways) {
    // Unlike F_SoundRestoreOnly, there is no Audio_Enabled check. A missing sound is reported
    // under either system.
    if (CSound* sound = SoundArg(argc, args)) sound->GetSoundId();
}

// ---- CD audio and raw commands ---------------------------------------------------

SOUND_HANDLER(F_CdInit) { CD_Init(); }
// Boolean answers come back as 1 or 0.
SOUND_HANDLER(F_CdPresent) { SetReal(result, CD_Present() ? 1 : 0); }
SOUND_HANDLER(F_CdNumber) { SetReal(result, CD_Number()); }
SOUND_HANDLER(F_CdPlaying) { SetReal(result, CD_Playing() ? 1 : 0); }
SOUND_HANDLER(F_CdPaused) { SetReal(result, CD_Paused() ? 1 : 0); }
SOUND_HANDLER(F_CdTrack) { SetReal(result, CD_Track()); }
SOUND_HANDLER(F_CdLength) { SetReal(result, CD_Length()); }
SOUND_HANDLER(F_CdTrackLength) { SetReal(result, CD_TrackLength(Int(argc, args, 0))); }
SOUND_HANDLER(F_CdPosition) { SetReal(result, CD_Position()); }
SOUND_HANDLER(F_CdTrackPosition) { SetReal(result, CD_TrackPosition()); }
// Both arguments are rounded before reaching CD_Play.
SOUND_HANDLER(F_CdPlay) { CD_Play(Int(argc, args, 0), Int(argc, args, 1)); }
SOUND_HANDLER(F_CdStop) { CD_Stop(); }
SOUND_HANDLER(F_CdPause) { CD_Pause(); }
SOUND_HANDLER(F_CdResume) { CD_Resume(); }
SOUND_HANDLER(F_CdSetPosition) { CD_SetPosition(Int(argc, args, 0)); }
SOUND_HANDLER(F_CdSetTrackPosition) { CD_SetTrackPosition(Int(argc, args, 0)); }
SOUND_HANDLER(F_CdOpenDoor) { CD_OpenDoor(); }
SOUND_HANDLER(F_CdCloseDoor) { CD_CloseDoor(); }

SOUND_HANDLER(F_MciCommand) {
    // Only a string argument 0 is sent. A real or missing argument sends the empty command.
    const char* command = argc > 0 && args[0].kind == VALUE_STRING ? ScriptValue_Text(&args[0]) : "";
    // The reply text is held in a local string and then stored into the result.
    std::string reply = MCI_Command(command);
    ScriptValue_SetString(result, reply.c_str());
}

// ---- The newer system --------------------------------------------------------------

SOUND_HANDLER(F_AudioListenerPosition) { Audio_ListenerPosition(Float(argc, args, 0), Float(argc, args, 1), Float(argc, args, 2)); }
// The newer-system handlers pass rounded indices and float values straight through. None of them
// checks Audio_Enabled here.
SOUND_HANDLER(F_AudioListenerVelocity) { Audio_ListenerVelocity(Float(argc, args, 0), Float(argc, args, 1), Float(argc, args, 2)); }
SOUND_HANDLER(F_AudioListenerOrientation) {
    Audio_ListenerOrientation(Float(argc, args, 0), Float(argc, args, 1), Float(argc, args, 2), Float(argc, args, 3),
                              Float(argc, args, 4), Float(argc, args, 5));
}
SOUND_HANDLER(F_AudioEmitterPosition) {
    AudioEmitter_Position(Int(argc, args, 0), Float(argc, args, 1), Float(argc, args, 2), Float(argc, args, 3));
}
SOUND_HANDLER(F_AudioEmitterVelocity) {
    AudioEmitter_Velocity(Int(argc, args, 0), Float(argc, args, 1), Float(argc, args, 2), Float(argc, args, 3));
}
SOUND_HANDLER(F_AudioSystem) { SetReal(result, Audio_System()); }
SOUND_HANDLER(F_AudioEmitterCreate) { SetReal(result, AudioEmitter_Create()); }
SOUND_HANDLER(F_AudioEmitterFree) { AudioEmitter_Free(Int(argc, args, 0)); }
SOUND_HANDLER(F_AudioPlaySound) {
    // Argument 0 is the sound, argument 1 a float, and argument 2 rounded. The result is whatever
    // Audio_PlaySimple returns.
    SetReal(result, Audio_PlaySimple(Int(argc, args, 0), Float(argc, args, 1), Int(argc, args, 2)));
}
SOUND_HANDLER(F_AudioPlaySoundOn) {
    SetReal(result, Audio_PlaySound(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2), Float(argc, args, 3)));
}
SOUND_HANDLER(F_AudioPlaySoundAt) {
    // Nine arguments go through in order, and only the first and argument 7 are rounded. The
    // result is the returned value.
    SetReal(result, Audio_PlaySoundAt(Int(argc, args, 0), Float(argc, args, 1), Float(argc, args, 2),
                                      Float(argc, args, 3), Float(argc, args, 4), Float(argc, args, 5),
                                      Float(argc, args, 6), Int(argc, args, 7), Float(argc, args, 8)));
}
SOUND_HANDLER(F_AudioFalloffSetModel) { Audio_FalloffSetModel(Int(argc, args, 0)); }
SOUND_HANDLER(F_AudioStopSound) { Audio_StopSound(Int(argc, args, 0)); }
SOUND_HANDLER(F_AudioPauseSound) { Audio_PauseSound(Int(argc, args, 0)); }
SOUND_HANDLER(F_AudioResumeSound) { Audio_ResumeSound(Int(argc, args, 0)); }
SOUND_HANDLER(F_AudioPauseAll) { Audio_PauseAll(); }
SOUND_HANDLER(F_AudioResumeAll) { Audio_ResumeAll(); }
SOUND_HANDLER(F_AudioIsPlaying) { SetReal(result, Audio_IsPlaying(Int(argc, args, 0)) ? 1 : 0); }
SOUND_HANDLER(F_AudioExists) { SetReal(result, Audio_Exists(Int(argc, args, 0)) ? 1 : 0); }
SOUND_HANDLER(F_AudioMasterGain) { Audio_MasterGain(Float(argc, args, 0)); }
SOUND_HANDLER(F_AudioEmitterExists) { SetReal(result, AudioEmitter_Exists(Int(argc, args, 0)) ? 1 : 0); }
SOUND_HANDLER(F_AudioGetType) { SetReal(result, Audio_GetType(Int(argc, args, 0))); }
SOUND_HANDLER(F_AudioEmitterGain) { AudioEmitter_Gain(Int(argc, args, 0), Float(argc, args, 1)); }
SOUND_HANDLER(F_AudioEmitterPitch) { AudioEmitter_Pitch(Int(argc, args, 0), Float(argc, args, 1)); }
SOUND_HANDLER(F_AudioEmitterFalloff) {
    AudioEmitter_Falloff(Int(argc, args, 0), Float(argc, args, 1), Float(argc, args, 2), Float(argc, args, 3));
}
// The result is left untouched.
SOUND_HANDLER(F_AudioChannelNum) { Audio_ChannelNum(Int(argc, args, 0)); }
// Argument 1 counts as true only when it rounds above 0. For example, 0.4 rounds to 0 and gives
// false, 0.6 rounds to 1 and gives true, and any negative value gives false.
SOUND_HANDLER(F_AudioPlayMusic) { Audio_PlayMusic(Int(argc, args, 0), Int(argc, args, 1) > 0); }
SOUND_HANDLER(F_AudioStopMusic) { Audio_StopMusic(); }
SOUND_HANDLER(F_AudioPauseMusic) { Audio_PauseMusic(); }
SOUND_HANDLER(F_AudioResumeMusic) { Audio_ResumeMusic(); }
SOUND_HANDLER(F_AudioStopAll) { Audio_StopAll(); }
SOUND_HANDLER(F_AudioSoundLength) { SetReal(result, Audio_SoundLength(Int(argc, args, 0))); }

// One registration row. The handler type is spelled out to match the signature SOUND_HANDLER
// produces.
struct SoundEntry {
    const char* name;
    void (*handler)(ScriptValue*, CInstance*, CInstance*, int32_t, ScriptValue*);
    int32_t argumentCount;
};

// In the order the family enters them.
constexpr SoundEntry kSoundFunctions[] = {
    {"sound_play", F_SoundPlay, 1},
    {"sound_loop", F_SoundLoop, 1},
    {"sound_stop", F_SoundStop, 1},
    {"sound_stop_all", F_SoundStopAll, 0},
    {"sound_isplaying", F_SoundIsPlaying, 1},
    {"sound_volume", F_SoundVolume, 2},
    {"sound_fade", F_SoundFade, 3},
    {"sound_pan", F_SoundRestoreOnly, 2},
    {"sound_background_tempo", F_SoundNothing, 1},
    {"sound_global_volume", F_SoundGlobalVolume, 1},
    {"sound_set_search_directory", F_SoundNothing, 1},
    {"sound_effect_set", F_SoundRestoreOnly, 2},
    {"sound_effect_chorus", F_SoundRestoreOnly, 8},
    {"sound_effect_compressor", F_SoundRestoreOnly, 7},
    {"sound_effect_echo", F_SoundRestoreOnly, 6},
    {"sound_effect_flanger", F_SoundRestoreOnly, 8},
    {"sound_effect_gargle", F_SoundRestoreOnly, 3},
    {"sound_effect_equalizer", F_SoundRestoreOnly, 4},
    {"sound_effect_reverb", F_SoundRestoreOnly, 5},
    {"sound_3d_set_sound_position", F_SoundRestoreOnly, 4},
    {"sound_3d_set_sound_velocity", F_SoundRestoreAlways, 4},
    {"sound_3d_set_sound_distance", F_SoundRestoreAlways, 3},
    {"sound_3d_set_sound_cone", F_SoundRestoreAlways, 7},
    {"cd_init", F_CdInit, 0},
    {"cd_present", F_CdPresent, 0},
    {"cd_number", F_CdNumber, 0},
    {"cd_playing", F_CdPlaying, 0},
    {"cd_paused", F_CdPaused, 0},
    {"cd_track", F_CdTrack, 0},
    {"cd_length", F_CdLength, 0},
    {"cd_track_length", F_CdTrackLength, 1},
    {"cd_position", F_CdPosition, 0},
    {"cd_track_position", F_CdTrackPosition, 0},
    {"cd_play", F_CdPlay, 2},
    {"cd_stop", F_CdStop, 0},
    {"cd_pause", F_CdPause, 0},
    {"cd_resume", F_CdResume, 0},
    {"cd_set_position", F_CdSetPosition, 1},
    {"cd_set_track_position", F_CdSetTrackPosition, 1},
    {"cd_open_door", F_CdOpenDoor, 0},
    {"cd_close_door", F_CdCloseDoor, 0},
    {"MCI_command", F_MciCommand, 1},
    {"audio_listener_position", F_AudioListenerPosition, 3},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6},
    {"audio_emitter_position", F_AudioEmitterPosition, 4},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4},
    {"audio_system", F_AudioSystem, 0},
    {"audio_emitter_create", F_AudioEmitterCreate, 0},
    {"audio_emitter_free", F_AudioEmitterFree, 1},
    {"audio_play_sound", F_AudioPlaySound, 3},
    {"audio_play_sound_on", F_AudioPlaySoundOn, 4},
    {"audio_play_sound_at", F_AudioPlaySoundAt, 9},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1},
    {"audio_stop_sound", F_AudioStopSound, 1},
    {"audio_pause_sound", F_AudioPauseSound, 1},
    {"audio_resume_sound", F_AudioResumeSound, 1},
    {"audio_pause_all", F_AudioPauseAll, 0},
    {"audio_resume_all", F_AudioResumeAll, 0},
    {"audio_is_playing", F_AudioIsPlaying, 1},
    {"audio_exists", F_AudioExists, 1},
    {"audio_master_gain", F_AudioMasterGain, 1},
    {"audio_emitter_exists", F_AudioEmitterExists, 1},
    {"audio_get_type", F_AudioGetType, 1},
    {"audio_emitter_gain", F_AudioEmitterGain, 2},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4},
    {"audio_channel_num", F_AudioChannelNum, 1},
    {"audio_play_music", F_AudioPlayMusic, 2},
    {"audio_stop_music", F_AudioStopMusic, 0},
    {"audio_pause_music", F_AudioPauseMusic, 0},
    {"audio_resume_music", F_AudioResumeMusic, 0},
    {"audio_stop_all", F_AudioStopAll, 0},
    {"audio_sound_length", F_AudioSoundLength, 1},
};
// Adding or removing a row without changing 74 stops the build, so the size of the family only
// changes on purpose.
static_assert(sizeof kSoundFunctions / sizeof kSoundFunctions[0] == 74, "the sound family enters 74 built-ins");

}  // namespace

void InitSoundFunctions() {
    // Registers each row in table order with Function_Add.
    for (const SoundEntry& entry : kSoundFunctions) Function_Add(entry.name, entry.handler, entry.argumentCount);
}
