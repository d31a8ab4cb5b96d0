/*
 * Keeps the game's sound table and plays its entries through the audio device. Audio_Load makes
 * one record per SOND slot, Audio_WAVs attaches each record's file image from the AUDO chunk, and
 * Audio_Prepare turns images into device buffers, so these run in that order; Audio_Init must
 * build the source pool before anything can play. Each play takes a pooled source, either idle or
 * taken from a lower-priority voice, fills a reusable voice record and returns its id. Emitters
 * hold pointers to their voices, and Audio_Tick pushes listener and emitter motion to the device.
 * Music records skip buffers and go to SoundHardware by file name.
 */
#include "audio/audio_system.h"

#include <cstring>
#include <memory>

#include "audio/sound_hardware.h"
#include "audio/sound_table.h"
#include "foundation/console.h"
#include "platform/audio_device.h"
#include "resources/game_file.h"
#include "resources/options.h"

namespace {

// Audio_Load's last field is the i32 at offset 32, so 32 + 4 = 36 bytes must lie inside the chunk
// before any field of an entry is read.
constexpr uint32_t kSondEntryBytes = 36;

// One record per sound slot. image points into chunk data that the record never frees, and buffer
// stays 0 until Audio_Prepare succeeds or after Audio_ReleaseDevice.
struct AudioSound {
    std::string fileName;
    std::string name;  // the resource name, for name lookup
    float volume = 1.0f;
    bool music = false;
    const uint8_t* image = nullptr;
    uint32_t imageLength = 0;
    // Index into the AUDO list; negative means none, which Audio_WAVs accepts only for music.
    int32_t audoIndex = -1;
    uint32_t buffer = 0;  // 0 until prepared
};

// Cached listener state, sent to the device only by Audio_Tick. orientation holds the "at" vector,
// then the "up" vector, as Audio_ListenerOrientation stores them, so the default faces +z with +y
// up.
struct Listener {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float orientation[6] = {0, 0, 1, 0, 1, 0};
};

// Set when Sound_Disabled is seen at Audio_Init; it keeps Audio_Enabled false until
// Audio_ReleaseDevice clears it.
bool g_flagCleared = false;
SoundHardware* g_hardware = nullptr;
std::unique_ptr<Listener> g_listener;
// Source count that Audio_Init asks for; Audio_ChannelNum may change it before or after Init.
int32_t g_channelCount = kDefaultChannels;
// A voice's source is an index into this vector, not a device id; SourceOf converts it.
std::vector<uint32_t> g_pool;  // empty until Audio_Init made it
std::vector<std::unique_ptr<AudioSound>> g_sounds;
// The index is the emitter handle. Slots may be null, after growth by kEmitterGrowth, or inactive
// after AudioEmitter_Free.
std::vector<std::unique_ptr<AudioEmitter>> g_emitters;
// Records are reused, never erased before Audio_ReleaseDevice, and each is its own heap object, so
// the AudioVoice pointers kept by emitters stay valid when this vector grows.
std::vector<std::unique_ptr<AudioVoice>> g_voices;
// Rises by one on every play, so an id is not given out twice until Audio_ReleaseDevice resets it.
int32_t g_nextVoiceId = kFirstVoiceId;
// Last distance model the device accepted.
int32_t g_model = 1;

// Null for an index out of range and for a slot that Audio_Load left empty.
AudioSound* SoundRecord(int32_t sound) {
    if (sound < 0 || static_cast<size_t>(sound) >= g_sounds.size()) return nullptr;
    return g_sounds[sound].get();
}

AudioEmitter* EmitterRecord(int32_t emitter) {
    if (emitter < 0 || static_cast<size_t>(emitter) >= g_emitters.size()) return nullptr;
    return g_emitters[emitter].get();
}

// Only active voices match, so the id of a retired voice gives null.
AudioVoice* VoiceById(int32_t id) {
    for (auto& voice : g_voices)
        if (voice->id == id && voice->active) return voice.get();
    return nullptr;
}

// Reads the pending device error and clears it, so the next call sees only new errors.
int32_t TakeError() { return AudioDevice_TakeError(); }

// The format receives the caller's value first and the error code second; nothing is printed when
// no error is pending.
void Report(const char* format, int32_t value) {
    int32_t error = TakeError();
    if (error != 0) dbg_csol.Output(format, value, error);
}

void ReportPlain(const char* text) {
    if (TakeError() != 0) dbg_csol.Output("%s", text);
}

// False for source -1 and for an index beyond a pool that shrank or failed.
bool HasSource(const AudioVoice& voice) {
    return voice.source >= 0 && static_cast<size_t>(voice.source) < g_pool.size();
}

// Callers must check HasSource first; nothing is bounds-checked here.
uint32_t SourceOf(const AudioVoice& voice) { return g_pool[voice.source]; }

// Only frees the record for AllocVoice; the device source keeps its state and is not stopped here.
void Retire(AudioVoice& voice) {
    voice.active = false;
    voice.stolen = false;
}

// Case-sensitive, so "theme.MP3" does not match ".mp3".
bool EndsWith(const std::string& text, const char* suffix) {
    size_t n = strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// The pool index for a new sound of this priority, or -1: the first idle
// source, else the source of the playing voice of lowest priority below it.
int32_t GetSource(float priority) {
    // A pending error is logged and cleared so the state queries below start clean.
    int32_t error = TakeError();
    if (error != 0) dbg_csol.Output("Error prior to getting sound source %d\n", error);
    for (size_t i = 0; i < g_pool.size(); ++i) {
        SourceState state = AudioDevice_State(g_pool[i]);
        // Stopped or Initial counts as idle. Any active voice still bound to this index is
        // retired, so two active voices never control one source.
        if (state != SourceState::Stopped && state != SourceState::Initial) continue;
        for (auto& voice : g_voices)
            if (voice->active && voice->source == static_cast<int32_t>(i)) Retire(*voice);
        return static_cast<int32_t>(i);
    }
    // Only a strictly lower priority is taken. Example: voices at 3, 1 and 2 with a request of
    // 2.5: 3 is skipped, 1 is chosen and lowest drops to 1, so 2 is skipped too. Equal priorities
    // never take from each other.
    AudioVoice* chosen = nullptr;
    float lowest = priority;
    for (auto& voice : g_voices) {
        if (voice->active && !voice->stolen && voice->priority < lowest && HasSource(*voice)) {
            chosen = voice.get();
            lowest = voice->priority;
        }
    }
    if (chosen == nullptr) return -1;
    AudioDevice_Stop(SourceOf(*chosen));
    Report("Error stopping sample %d\n", TakeError());
    // The robbed voice stays active but stolen, so stop, pause, tick and falloff calls leave alone
    // the source that now belongs to the new voice.
    chosen->stolen = true;
    return chosen->source;
}

// Reuses the first inactive record, otherwise appends one. The caller has already claimed the
// source.
AudioVoice* AllocVoice(int32_t sound, int32_t source, int32_t loop, float priority) {
    AudioVoice* voice = nullptr;
    for (auto& v : g_voices)
        if (!v->active) {
            voice = v.get();
            break;
        }
    if (voice == nullptr) {
        g_voices.push_back(std::make_unique<AudioVoice>());
        voice = g_voices.back().get();
    } else {
        // A record taken again leaves the emitter that held it: that emitter
        // would otherwise move and retune the new sound as its own.
        for (auto& emitter : g_emitters) {
            if (emitter == nullptr) continue;
            for (AudioVoice*& place : emitter->voices)
                if (place == voice) place = nullptr;
        }
    }
    voice->active = true;
    voice->stolen = false;
    voice->id = g_nextVoiceId++;
    voice->sound = sound;
    voice->source = source;
    // Any loop count above zero means looping.
    voice->loop = loop > 0;
    voice->priority = priority;
    return voice;
}

// The buffer a sound plays from: -1 without a record (a music record has
// none and plays silence).
int64_t BufferOf(int32_t sound) {
    // A record whose image never became a buffer gives 0, which still counts as playable.
    AudioSound* record = SoundRecord(sound);
    return record != nullptr ? static_cast<int64_t>(record->buffer) : -1;
}

float GainOf(int32_t sound) {
    AudioSound* record = SoundRecord(sound);
    // A missing record plays at full gain.
    return record != nullptr ? record->volume : 1.0f;
}

// Every active voice of the sound index, or the one voice of a voice id.
template <typename Visit>
void ForVoices(int32_t soundOrVoice, Visit visit) {
    for (auto& voice : g_voices) {
        if (!voice->active) continue;
        // Values at or above kFirstVoiceId are voice ids; lower values are sound indices.
        if (soundOrVoice >= kFirstVoiceId ? voice->id == soundOrVoice : voice->sound == soundOrVoice) visit(*voice);
    }
}

}  // namespace

// Both the newAudio option and the cleared flag gate every play, stop and emitter call.
bool Audio_Enabled() { return Game_Options().newAudio && !g_flagCleared; }

// Frees all device objects and records first, then reads fields at offsets 0 (name), 4 (music
// flag), 12 (file), 20 (volume) and 32 (AUDO index). A slot of 0 leaves a null record. On failure,
// the records made so far remain.
bool Audio_Load(const WadChunk& chunk) {
    dbg_csol.Output("Audio_Load()\n");
    WadList list;
    if (!Wad_CheckList(chunk, &list)) return false;
    Audio_Free();
    g_sounds.resize(list.count);
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t entry = Wad_ListSlot(list, i);
        if (entry == 0) continue;
        // The whole entry is checked before any field is read.
        if (!chunk.Contains(entry, kSondEntryBytes)) return Wad_Fail("a sound entry runs past the SOND chunk");
        auto record = std::make_unique<AudioSound>();
        const char* name = Wad_String(Wad_U32At(entry));
        const char* file = Wad_String(Wad_U32At(entry + 12));
        record->name = name != nullptr ? name : "";
        record->fileName = file != nullptr ? file : "";
        Wad_ReadF32(entry + 20, &record->volume);
        record->music = Wad_I32At(entry + 4) > 0;
        record->audoIndex = Wad_I32At(entry + 32);
        g_sounds[i] = std::move(record);
    }
    return true;
}

bool Audio_WAVs(const WadChunk& chunk) {
    dbg_csol.Output("Audio_WAVs()\n");
    WadList list;
    if (!Wad_CheckList(chunk, &list)) return false;
    for (auto& record : g_sounds) {
        if (record == nullptr) continue;
        // A sound record's index must fall inside the AUDO list; music without a valid index is
        // skipped.
        if (record->audoIndex < 0 || static_cast<uint32_t>(record->audoIndex) >= list.count) {
            if (record->music) continue;  // music plays by file name
            return Wad_Fail("sound %s names AUDO entry %d of %u", record->name.c_str(), record->audoIndex,
                            list.count);
        }
        uint32_t entry = Wad_ListSlot(list, static_cast<uint32_t>(record->audoIndex));
        if (entry == 0) continue;
        uint32_t bytes = 0;
        // The 4-byte length prefix is checked first, then the bytes after it. Example: an entry at
        // 100 with length 5000 needs bytes 104 through 5103 inside the chunk.
        if (!chunk.Contains(entry, 4) || !Wad_ReadU32(entry, &bytes) || !chunk.Contains(entry + 4, bytes))
            return Wad_Fail("a sound file image runs past the AUDO chunk");
        record->image = Wad_At(entry + 4, bytes);
        record->imageLength = bytes;
    }
    return true;
}

// When sound is disabled, only the hardware pointer and the cleared flag are set, and no pool is
// made.
void Audio_Init(SoundHardware* hardware) {
    g_hardware = hardware;
    if (Sound_Disabled()) {
        g_flagCleared = true;
        return;
    }
    if (!Audio_Enabled()) return;
    if (g_listener == nullptr) g_listener = std::make_unique<Listener>();
    // If source creation fails, the pool is emptied, and GetSource then returns -1 for every play.
    g_pool.assign(g_channelCount, 0);
    if (!AudioDevice_GenSources(g_pool.data(), g_channelCount)) {
        dbg_csol.Output("Error creating audio sources %d\n", TakeError());
        g_pool.clear();
    }
    AudioDevice_DistanceModel(1);
    g_model = 1;
    *g_listener = Listener{};
    AudioDevice_ListenerPosition(0, 0, 0);
    AudioDevice_ListenerVelocity(0, 0, 0);
    AudioDevice_ListenerOrientation(g_listener->orientation);
}

// Records that already have a buffer are skipped, so a repeat call loads only new images.
void Audio_Prepare() {
    if (!Audio_Enabled()) return;
    for (auto& record : g_sounds) {
        if (record == nullptr || record->image == nullptr || record->music || record->buffer != 0) continue;
        // Both error channels are cleared so the checks below see only this load's errors.
        AudioDevice_TakeLoaderError();
        TakeError();
        uint32_t buffer = AudioDevice_BufferFromImage(record->image, record->imageLength);
        int32_t loaderError = AudioDevice_TakeLoaderError();
        int32_t error = TakeError();
        // A buffer is kept only when neither error channel reports a problem and the id is
        // nonzero.
        if (loaderError == 0 && error == 0 && buffer != 0) {
            record->buffer = buffer;
        } else {
            if (loaderError != 0)
                dbg_csol.Output("ALUT error on load %08x(%d) : %s\n", loaderError, loaderError,
                                AudioDevice_LoaderErrorText(loaderError));
            // On failure, whatever was made is deleted and record->buffer stays 0.
            AudioDevice_DeleteBuffer(buffer);
        }
    }
}

// Position and velocity reach each source only here. The listener is skipped before Audio_Init
// makes its cache.
void Audio_Tick() {
    if (!Audio_Enabled()) return;
    if (g_listener != nullptr) {
        AudioDevice_ListenerPosition(g_listener->x, g_listener->y, g_listener->z);
        Report("Error setting listener position %d\n", TakeError());
        AudioDevice_ListenerVelocity(g_listener->vx, g_listener->vy, g_listener->vz);
        Report("Error setting listener velocity %d\n", TakeError());
        AudioDevice_ListenerOrientation(g_listener->orientation);
        Report("Error setting listener orientation %d\n", TakeError());
    }
    for (auto& emitter : g_emitters) {
        if (emitter == nullptr || !emitter->active) continue;
        for (AudioVoice*& voice : emitter->voices) {
            if (voice == nullptr || !voice->active || voice->stolen || !HasSource(*voice)) continue;
            uint32_t source = SourceOf(*voice);
            SourceState state = AudioDevice_State(source);
            ReportPlain("Error getting source state\n");
            // A finished voice is retired and its emitter slot cleared, so AudioEmitter_Pal or
            // Audio_PlaySound can reuse the slot.
            if (state == SourceState::Stopped) {
                Retire(*voice);
                voice = nullptr;
                continue;
            }
            AudioDevice_SetPosition(source, emitter->x, emitter->y, emitter->z);
            AudioDevice_SetVelocity(source, emitter->vx, emitter->vy, emitter->vz);
            ReportPlain("Error updating emitter\n");
        }
    }
}

// Drops all sources, buffers, voices, emitters and the listener, and resets the counters. Sound
// records and their images remain, and since every buffer becomes 0, Audio_Prepare can rebuild
// them. g_model is not reset.
void Audio_ReleaseDevice() {
    if (!g_pool.empty()) AudioDevice_DeleteSources(g_pool.data(), static_cast<int>(g_pool.size()));
    g_pool.clear();
    for (auto& record : g_sounds) {
        if (record == nullptr) continue;
        AudioDevice_DeleteBuffer(record->buffer);
        record->buffer = 0;
    }
    g_emitters.clear();
    g_voices.clear();
    g_listener.reset();
    g_nextVoiceId = kFirstVoiceId;
    g_channelCount = kDefaultChannels;
    g_flagCleared = false;
    g_hardware = nullptr;
}

// Unlike Audio_ReleaseDevice, this also drops the sound records.
void Audio_Free() {
    Audio_ReleaseDevice();
    g_sounds.clear();
}

// With duplicate names, the lowest index wins.
int32_t Audio_FindName(const char* name) {
    for (size_t i = 0; i < g_sounds.size(); ++i)
        if (g_sounds[i] != nullptr && g_sounds[i]->name == name) return static_cast<int32_t>(i);
    return -1;
}

// length is written only when an image is found.
const uint8_t* Audio_MusicImage(const char* fileName, uint32_t* length) {
    for (auto& record : g_sounds)
        if (record != nullptr && record->image != nullptr && record->fileName == fileName) {
            *length = record->imageLength;
            return record->image;
        }
    return nullptr;
}

int32_t Audio_System() { return Audio_Enabled() ? 1 : 0; }

// A play first makes sure it can play (a buffer): a source taken from a
// lower-priority voice is never taken for a play that then fails.
int32_t Audio_PlaySimple(int32_t sound, float priority, int32_t loop) {
    if (!Audio_Enabled()) return -1;
    int64_t buffer = BufferOf(sound);
    if (buffer < 0) return -1;
    int32_t source = GetSource(priority);
    if (source < 0) return -1;
    ReportPlain("Error before playing sample\n");
    AudioVoice* voice = AllocVoice(sound, source, loop, priority);
    // s is the device source id taken from the pool.
    uint32_t s = g_pool[source];
    AudioDevice_SetMaxDistance(s, 100000.0f);
    AudioDevice_SetBuffer(s, static_cast<uint32_t>(buffer));
    AudioDevice_SetLooping(s, loop >= 1);
    AudioDevice_SetGain(s, GainOf(sound));
    AudioDevice_SetPitch(s, 1.0f);
    AudioDevice_SetRelative(s, true);
    AudioDevice_SetPosition(s, 0, 0, 0);
    AudioDevice_SetVelocity(s, 0, 0, 0);
    AudioDevice_Play(s);
    ReportPlain("Error playing simple sound\n");
    return voice->id;
}

// The voice belongs to no emitter, so Audio_Tick never moves it after this placement.
int32_t Audio_PlaySoundAt(int32_t sound, float x, float y, float z, float reference, float maximum, float factor,
                          int32_t loop, float priority) {
    if (!Audio_Enabled()) return -1;
    int64_t buffer = BufferOf(sound);
    if (buffer < 0) return -1;
    int32_t source = GetSource(priority);
    if (source < 0) return -1;
    float gain = GainOf(sound);
    AudioVoice* voice = AllocVoice(sound, source, loop, priority);
    ReportPlain("Error prior to playing sample\n");
    uint32_t s = g_pool[source];
    AudioDevice_SetRelative(s, false);
    AudioDevice_SetGain(s, gain);
    AudioDevice_SetBuffer(s, static_cast<uint32_t>(buffer));
    AudioDevice_SetPitch(s, 1.0f);
    ReportPlain("Error setting sample buffer\n");
    AudioDevice_Play(s);
    AudioDevice_SetMaxDistance(s, maximum);
    ReportPlain("Error playing sample\n");
    AudioDevice_SetReferenceDistance(s, reference);
    AudioDevice_SetRolloff(s, factor);
    AudioDevice_SetPosition(s, x, y, z);
    AudioDevice_SetLooping(s, loop >= 1);
    AudioDevice_SetVelocity(s, 0, 0, 0);
    ReportPlain("Error updating sample position\n");
    return voice->id;
}

int32_t Audio_PlaySound(int32_t emitter, int32_t sound, int32_t loop, float priority) {
    if (!Audio_Enabled()) return -1;
    ReportPlain("Error prior to playing sample 2\n");
    if (emitter < 0 || static_cast<size_t>(emitter) >= g_emitters.size()) return -1;
    AudioEmitter* record = EmitterRecord(emitter);
    if (record == nullptr || !record->active) {
        dbg_csol.Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitter);
        return -1;
    }
    int64_t buffer = BufferOf(sound);
    if (buffer < 0) return -1;
    int32_t source = GetSource(priority);
    if (source < 0) return -1;
    float gain = GainOf(sound);
    AudioVoice* voice = AllocVoice(sound, source, loop, priority);
    bool placed = false;
    // The first free slot in the emitter's list takes the voice: empty, inactive or already this
    // voice. The list grows only when no slot is free.
    for (AudioVoice*& place : record->voices)
        if (place == nullptr || !place->active || place == voice) {
            place = voice;
            placed = true;
            break;
        }
    if (!placed) record->voices.push_back(voice);
    ReportPlain("Error prior to playing sample\n");
    uint32_t s = g_pool[source];
    AudioDevice_SetRelative(s, false);
    AudioDevice_SetMaxDistance(s, record->maximum);
    // Emitter gain scales the sound's own volume; 0.5 and 0.8 give 0.4.
    AudioDevice_SetGain(s, record->gain * gain);
    AudioDevice_SetPitch(s, record->pitch);
    AudioDevice_SetBuffer(s, static_cast<uint32_t>(buffer));
    ReportPlain("Error setting sample buffer\n");
    AudioDevice_SetLooping(s, loop >= 1);
    AudioDevice_Play(s);
    ReportPlain("Error playing sample\n");
    AudioDevice_SetReferenceDistance(s, record->reference);
    AudioDevice_SetRolloff(s, record->factor);
    return voice->id;
}

// A stolen voice is retired without touching the device, since its source now plays someone else's
// sound. Errors report the voice id or the record's position in g_voices.
void Audio_StopSound(int32_t soundOrVoice) {
    if (!Audio_Enabled()) return;
    int32_t position = 0;
    for (auto& voice : g_voices) {
        int32_t here = position++;
        if (!voice->active) continue;
        bool match = soundOrVoice >= kFirstVoiceId ? voice->id == soundOrVoice : voice->sound == soundOrVoice;
        if (!match) continue;
        if (!voice->stolen && HasSource(*voice)) {
            AudioDevice_Stop(SourceOf(*voice));
            Report("Error stopping sound %d error code %d\n", soundOrVoice >= kFirstVoiceId ? soundOrVoice : here);
        }
        Retire(*voice);
    }
}

// Only sources the device reports as Playing are paused, so pausing twice does nothing more.
void Audio_PauseSound(int32_t soundOrVoice) {
    if (!Audio_Enabled()) return;
    ForVoices(soundOrVoice, [&](AudioVoice& voice) {
        if (voice.stolen || !HasSource(voice) || AudioDevice_State(SourceOf(voice)) != SourceState::Playing) return;
        AudioDevice_Pause(SourceOf(voice));
        Report("Error pausing sound %d error code %d\n", soundOrVoice);
    });
}

// Only Paused sources resume, so a stopped voice does not restart here.
void Audio_ResumeSound(int32_t soundOrVoice) {
    if (!Audio_Enabled()) return;
    ForVoices(soundOrVoice, [&](AudioVoice& voice) {
        if (voice.stolen || !HasSource(voice) || AudioDevice_State(SourceOf(voice)) != SourceState::Paused) return;
        AudioDevice_Play(SourceOf(voice));
        Report("Error resuming sound %d error code %d\n", soundOrVoice);
    });
}

namespace {

// The from state filters sources, so a pause skips already paused sources and a resume skips
// stopped ones. here is the record position used in error messages.
void EveryVoice(SourceState from, bool pause, const char* message) {
    int32_t position = 0;
    for (auto& voice : g_voices) {
        int32_t here = position++;
        if (!voice->active || voice->stolen || !HasSource(*voice)) continue;
        uint32_t source = SourceOf(*voice);
        if (AudioDevice_State(source) != from) continue;
        if (pause)
            AudioDevice_Pause(source);
        else
            AudioDevice_Play(source);
        Report(message, here);
    }
}

}  // namespace

void Audio_PauseAll() {
    if (Audio_Enabled()) EveryVoice(SourceState::Playing, true, "Error pausing sound %d error code %d\n");
}

void Audio_ResumeAll() {
    if (Audio_Enabled()) EveryVoice(SourceState::Paused, false, "Error resuming sound %d error code %d\n");
}

// Unlike Audio_PauseAll, every active voice ends up retired, including stolen ones.
void Audio_StopAll() {
    if (!Audio_Enabled()) return;
    int32_t position = 0;
    for (auto& voice : g_voices) {
        int32_t here = position++;
        if (!voice->active) continue;
        if (!voice->stolen && HasSource(*voice)) {
            AudioDevice_Stop(SourceOf(*voice));
            Report("Error stopping sound %d error code %d\n", here);
        }
        Retire(*voice);
    }
}

// A music record counts as playing only for an .mp3 whose file name is the hardware's current one;
// MIDI music always reports false.
bool Audio_IsPlaying(int32_t soundOrVoice) {
    if (!Audio_Enabled()) return false;
    if (soundOrVoice >= kFirstVoiceId) {
        AudioVoice* voice = VoiceById(soundOrVoice);
        return voice != nullptr && !voice->stolen && HasSource(*voice) &&
               AudioDevice_State(SourceOf(*voice)) == SourceState::Playing;
    }
    AudioSound* record = SoundRecord(soundOrVoice);
    if (record == nullptr) return false;
    if (record->music) {
        if (!EndsWith(record->fileName, ".mp3") || g_hardware == nullptr) return false;
        return Sound_MusicFileName() == record->fileName && g_hardware->PlayingMP3();
    }
    bool playing = false;
    ForVoices(soundOrVoice, [&](AudioVoice& voice) {
        if (!voice.stolen && HasSource(voice) && AudioDevice_State(SourceOf(voice)) == SourceState::Playing)
            playing = true;
    });
    return playing;
}

float Audio_SoundLength(int32_t soundOrVoice) {
    if (!Audio_Enabled()) return -1.0f;
    int32_t sound = soundOrVoice;
    if (soundOrVoice >= kFirstVoiceId) {
        AudioVoice* voice = VoiceById(soundOrVoice);
        if (voice == nullptr) return -1.0f;
        sound = voice->sound;
    }
    AudioSound* record = SoundRecord(sound);
    BufferInfo info;
    if (record == nullptr || record->buffer == 0 || !AudioDevice_BufferInfo(record->buffer, &info)) return -1.0f;
    if (info.channels <= 0 || info.bits < 8 || info.frequency <= 0) return -1.0f;
    uint32_t samples = (static_cast<uint32_t>(info.size) / info.channels) / (info.bits / 8);
    return static_cast<float>(samples) / static_cast<float>(info.frequency);
}

// Returns 1 for music, 0 for a sound effect, -1 for no record.
int32_t Audio_GetType(int32_t sound) {
    AudioSound* record = SoundRecord(sound);
    return record == nullptr ? -1 : (record->music ? 1 : 0);
}

bool Audio_Exists(int32_t sound) { return SoundRecord(sound) != nullptr; }

// The first null or inactive slot is reused. Otherwise the vector grows by kEmitterGrowth, and the
// extra null slots are filled by later calls.
int32_t AudioEmitter_Create() {
    if (!Audio_Enabled()) return -1;
    for (size_t i = 0; i < g_emitters.size(); ++i) {
        auto& place = g_emitters[i];
        if (place == nullptr) {
            place = std::make_unique<AudioEmitter>();
            place->active = true;
            return static_cast<int32_t>(i);
        }
        if (!place->active) {
            // A freed emitter comes back as it was left.
            place->active = true;
            return static_cast<int32_t>(i);
        }
    }
    size_t index = g_emitters.size();
    g_emitters.resize(index + kEmitterGrowth);
    g_emitters[index] = std::make_unique<AudioEmitter>();
    g_emitters[index]->active = true;
    return static_cast<int32_t>(index);
}

// Only the flag changes: its voices keep playing, but Audio_Tick stops moving them and
// Audio_PlaySound refuses the emitter.
void AudioEmitter_Free(int32_t emitter) {
    if (!Audio_Enabled()) return;
    if (AudioEmitter* record = EmitterRecord(emitter)) record->active = false;
}

bool AudioEmitter_Exists(int32_t emitter) { return EmitterRecord(emitter) != nullptr; }

void AudioEmitter_Position(int32_t emitter, float x, float y, float z) {
    if (!Audio_Enabled()) return;
    if (AudioEmitter* record = EmitterRecord(emitter)) {
        record->x = x;
        record->y = y;
        record->z = z;
    }
}

void AudioEmitter_Velocity(int32_t emitter, float x, float y, float z) {
    if (!Audio_Enabled()) return;
    if (AudioEmitter* record = EmitterRecord(emitter)) {
        record->vx = x;
        record->vy = y;
        record->vz = z;
    }
}

// Stored for later plays on this emitter and applied at once to its voices that still own a source
// that is not stopped.
void AudioEmitter_Falloff(int32_t emitter, float reference, float maximum, float factor) {
    if (!Audio_Enabled()) return;
    AudioEmitter* record = EmitterRecord(emitter);
    if (record == nullptr) return;
    record->reference = reference;
    record->maximum = maximum;
    record->factor = factor;
    for (AudioVoice* voice : record->voices) {
        if (voice == nullptr || !voice->active || voice->stolen || !HasSource(*voice)) continue;
        uint32_t source = SourceOf(*voice);
        SourceState state = AudioDevice_State(source);
        ReportPlain("Error getting source state\n");
        if (state == SourceState::Stopped) continue;
        AudioDevice_SetFalloff(source, reference, maximum, factor);
        ReportPlain("Error updating emitter\n");
    }
}

// Negative gains are ignored, leaving the old value.
void AudioEmitter_Gain(int32_t emitter, float gain) {
    if (!Audio_Enabled()) return;
    AudioEmitter* record = EmitterRecord(emitter);
    if (record != nullptr && gain >= 0) record->gain = gain;
}

void AudioEmitter_Pitch(int32_t emitter, float pitch) {
    if (!Audio_Enabled()) return;
    AudioEmitter* record = EmitterRecord(emitter);
    if (record != nullptr && pitch >= 0) record->pitch = pitch;
}

// Changes only the cache, which the device sees on the next Audio_Tick; does nothing before
// Audio_Init.
void Audio_ListenerPosition(float x, float y, float z) {
    if (g_listener == nullptr) return;
    g_listener->x = x;
    g_listener->y = y;
    g_listener->z = z;
}

void Audio_ListenerVelocity(float x, float y, float z) {
    if (g_listener == nullptr) return;
    g_listener->vx = x;
    g_listener->vy = y;
    g_listener->vz = z;
}

void Audio_ListenerOrientation(float lx, float ly, float lz, float ux, float uy, float uz) {
    if (g_listener == nullptr) return;
    const float values[6] = {lx, ly, lz, ux, uy, uz};
    memcpy(g_listener->orientation, values, sizeof values);
}

// Negative gains are clamped to 0 and sent to both the device listener and the music hardware.
void Audio_MasterGain(float gain) {
    if (!Audio_Enabled()) return;
    if (gain < 0) gain = 0;
    AudioDevice_ListenerGain(gain);
    if (g_hardware != nullptr) g_hardware->SetMusicVolume(gain, 10);
}

// g_model changes only when the device accepts the model.
void Audio_FalloffSetModel(int32_t model) {
    if (!AudioDevice_DistanceModel(model)) {
        dbg_csol.Output("Attempting to set audio falloff to unknown model\n");
        return;
    }
    g_model = model;
}

// Before Audio_Init, only the count is stored. Afterwards, the pool is rebuilt and every active
// voice is retired. Counts under 1 or above kMaxChannels are refused.
void Audio_ChannelNum(int32_t count) {
    if (!Audio_Enabled() || count < 1) return;
    if (count > kMaxChannels) {
        dbg_csol.Output("audio_channel_num :: %d channels asked, at most %d\n", count, kMaxChannels);
        return;
    }
    if (!g_pool.empty()) {
        AudioDevice_DeleteSources(g_pool.data(), static_cast<int>(g_pool.size()));
        g_pool.assign(count, 0);
        if (!AudioDevice_GenSources(g_pool.data(), count)) {
            dbg_csol.Output("Error creating audio sources %d\n", TakeError());
            g_pool.clear();
        }
        // The old sources are gone: no voice may use its source index again.
        for (auto& voice : g_voices)
            if (voice->active) Retire(*voice);
    }
    g_channelCount = count;
}

// Only .mp3, .mid and .midi names play, and they are recorded for Audio_IsPlaying; other names do
// nothing.
void Audio_PlayMusic(int32_t sound, bool loop) {
    if (g_hardware == nullptr) return;
    AudioSound* record = SoundRecord(sound);
    if (record == nullptr || record->fileName.empty()) return;
    if (EndsWith(record->fileName, ".mp3")) {
        Sound_SetMusicFileName(record->fileName);
        g_hardware->PlayMP3(record->fileName.c_str(), loop);
    } else if (EndsWith(record->fileName, ".mid") || EndsWith(record->fileName, ".midi")) {
        Sound_SetMusicFileName(record->fileName);
        g_hardware->PlayMIDI(record->fileName.c_str(), loop);
    }
}

void Audio_StopMusic() {
    if (g_hardware != nullptr) g_hardware->StopMusic();
}
void Audio_PauseMusic() {
    if (g_hardware != nullptr) g_hardware->PauseMP3();
}
void Audio_ResumeMusic() {
    if (g_hardware != nullptr) g_hardware->ResumeMP3();
}

// This is the live pool size: 0 if creation failed or before Init, so it can differ from
// g_channelCount.
int32_t Audio_ChannelCount() { return static_cast<int32_t>(g_pool.size()); }
int32_t Audio_NextVoiceId() { return g_nextVoiceId; }
const AudioVoice* Audio_Voice(int32_t id) { return VoiceById(id); }
const AudioEmitter* Audio_Emitter(int32_t emitter) { return EmitterRecord(emitter); }
int32_t Audio_FalloffModel() { return g_model; }
