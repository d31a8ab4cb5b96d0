/*
 * Keeps the older sound system's resources: a table of CSound objects filled from the SOND chunk,
 * parallel name and named-flag vectors with the same indices, and a wave table of slots that hold
 * the device's handles. Sound_Init fills the table before Wave_Init points each sound at its image
 * in the AUDO chunk. Restore, reached through Sound_Prepare or GetSoundId, turns the image or the
 * run-time file bytes into a wave slot. Playback sends .mp3, .mid and .midi names to the
 * hardware's music player and records the name in g_musicName; other sounds play their slot's
 * handle.
 */
#include "audio/sound_table.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/audio_system.h"
#include "audio/sound_hardware.h"
#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "resources/game_file.h"

namespace {

// SOND entry: name, kind, extension, file name, effects, volume, pan,
// preload, AUDO index.
constexpr uint32_t kSondEntryBytes = 36;

// Indexed like the SOND list, and a null entry is an empty slot or a deleted sound. Sound_Init,
// Sound_Add and Sound_Free keep g_names and g_named the same length as this vector.
std::vector<std::unique_ptr<CSound>> g_sounds;
std::vector<std::string> g_names;
std::vector<bool> g_named;  // false: the index has no name (an empty SOND slot)
// Released slots are reused before the vector grows, so a slot index stays the same until it is
// released or Wave_Clear runs.
std::vector<WaveSlot> g_waves;
// The music file last started through Sound_Play, or set from outside; empty when none. Sound_Stop
// and Sound_IsPlaying compare a sound's file name with it to decide whether the call is about the
// music channel.
std::string g_musicName;

// The comparison is case-sensitive, so "a.MP3" does not end with ".mp3" and such a file plays
// through its wave slot.
bool EndsWith(const std::string& text, const char* suffix) {
    size_t n = strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// The text after the last slash or backslash, or the whole path when there is neither: "snd\a.wav"
// gives "a.wav".
std::string FilePart(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Only the file part is searched for a dot, so a dot in a folder name is ignored: "dir.v2/beep"
// gives "" and "x/beep.ogg" gives ".ogg".
std::string ExtensionPart(const std::string& path) {
    std::string file = FilePart(path);
    size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot);
}

}  // namespace

// ---- CSound ---------------------------------------------------------------------

void CSound::Free() {
    kind = -1;
    extension.clear();
    fileName.clear();
    data.clear();
    hasData = false;
    volume = 1.0;
    effects = 0;
    pan = 0.0;
    preload = true;
    // Discard comes last so the wave slot's handle is released; image, imageLength and audoIndex
    // are left as they are.
    Discard();
}

// Reads the 36-byte entry: kind at +4, extension and file name as string offsets at +8 and +12,
// effects at +16, volume and pan as 32-bit floats at +20 and +24, preload at +28 and the AUDO
// index at +32. Sound_Init reads the name at +0.
bool CSound::LoadFromChunk(uint32_t entry) {
    Free();
    const char* ext = Wad_String(Wad_U32At(entry + 8));
    const char* file = Wad_String(Wad_U32At(entry + 12));
    kind = Wad_I32At(entry + 4);
    // A null string offset becomes an empty text, never a null pointer handed to std::string.
    extension = ext != nullptr ? ext : "";
    fileName = file != nullptr ? file : "";
    effects = Wad_I32At(entry + 16);
    float v = 1.0f, p = 0.0f;
    Wad_ReadF32(entry + 20, &v);
    Wad_ReadF32(entry + 24, &p);
    // The floats are read into locals and widened into the double fields.
    volume = v;
    pan = p;
    // Any nonzero value turns preloading on.
    preload = Wad_I32At(entry + 28) != 0;
    audoIndex = Wad_I32At(entry + 32);
    return true;
}

// The file's bytes are copied into data, so the loader's buffer can be freed at once. The image is
// cleared so that Restore takes data instead of an earlier embedded image.
bool CSound::LoadFromFile(const char* path, int32_t newKind, bool newPreload) {
    Free();
    image = nullptr;
    imageLength = 0;
    int32_t size = 0;
    // A file the game wrote or fetched (save folder) before one shipped with it.
    uint8_t* bytes = path != nullptr ? LoadSave_ReadSaveThenBundleFile(path, &size) : nullptr;
    // A null path or an unreadable file leaves the sound freed, with kind -1, and returns false.
    if (bytes == nullptr) return false;
    extension = ExtensionPart(path);
    fileName = FilePart(path);
    data.assign(bytes, bytes + size);
    hasData = true;
    MemoryManager::Free(bytes);
    kind = newKind;
    preload = newPreload;
    // Only a preloaded sound gets its slot here; otherwise GetSoundId builds it on first use.
    if (preload) Restore();
    return true;
}

// Builds a slot only once. A sound with kind -1 gets none. Kind 3 gets an empty music slot. Any
// other non-negative kind needs bytes, taken from the image first and from data otherwise; kind 1
// still gets no device handle because Wave_SlotFromImage loads none for music.
void CSound::Restore() {
    if (waveSlot >= 0) return;
    if (kind >= 0 && kind != kSoundKindMultimedia) {
        // With no bytes at all the sound stays without a slot, and GetSoundId then returns -1.
        if (image == nullptr && !hasData) return;
        waveSlot = image != nullptr ? Wave_SlotFromImage(kind, image, imageLength)
                                    : Wave_SlotFromImage(kind, data.data(), static_cast<uint32_t>(data.size()));
    } else if (kind == kSoundKindMultimedia) {
        waveSlot = Wave_NewSlot(kSoundKindMultimedia);
    }
    // Effects and pan are recorded only; the volume reaches the slot at once.
    if (waveSlot >= 0) Sound_Volume(waveSlot, static_cast<float>(volume), 0);
}

// Marking the slot as -1 lets a later Restore build a new one.
void CSound::Discard() {
    if (waveSlot >= 0) Wave_ReleaseSlot(waveSlot);
    waveSlot = -1;
}

// A sound that was not preloaded, or whose slot went with Wave_Clear, gets its slot on first use
// here.
int32_t CSound::GetSoundId() {
    if (waveSlot < 0) Restore();
    return waveSlot;
}

// ---- The sound table ---------------------------------------------------------------

void Sound_Free() {
    // Destroying each CSound runs Free and Discard, so its wave slot is released here.
    g_sounds.clear();
    g_names.clear();
    g_named.clear();
}

// List slot i becomes table index i, so indices match the game file's sound numbers.
bool Sound_Init(const WadChunk& chunk) {
    dbg_csol.Output("Sound_Init()\n");
    WadList list;
    if (!Wad_CheckList(chunk, &list)) return false;
    // The old table is emptied only after the list header checks out, so a bad header leaves the
    // previous table in place.
    Sound_Free();
    g_sounds.resize(list.count);
    g_names.resize(list.count);
    g_named.assign(list.count, false);
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t entry = Wad_ListSlot(list, i);
        // A zero offset is an empty slot, which stays null and unnamed.
        if (entry == 0) continue;
        // The load stops at the first entry that overruns, and the sounds read before it stay in
        // the table.
        if (!chunk.Contains(entry, kSondEntryBytes)) return Wad_Fail("a sound entry runs past the SOND chunk");
        g_sounds[i] = std::make_unique<CSound>();
        g_sounds[i]->LoadFromChunk(entry);
        const char* name = Wad_String(Wad_U32At(entry));
        g_names[i] = name != nullptr ? name : "";
        // A sound with a null name offset still exists, but Sound_Find never returns it.
        g_named[i] = name != nullptr;
    }
    return true;
}

// The embedded image of AUDO entry `index`; false (a damaged file) when the
// entry runs past the chunk.  A missing entry gives a null image.
bool Wave_ImageAt(const WadChunk& chunk, const WadList& list, int32_t index, const uint8_t** image,
                  uint32_t* length) {
    *image = nullptr;
    *length = 0;
    // The caller has already checked that index is below the list count.
    uint32_t entry = Wad_ListSlot(list, static_cast<uint32_t>(index));
    if (entry == 0) return true;
    uint32_t bytes = 0;
    // The image is a 4-byte length followed by that many bytes, and both must lie in the chunk: a
    // length of 1000 read at entry needs entry+4 through entry+1003.
    if (!chunk.Contains(entry, 4) || !Wad_ReadU32(entry, &bytes) || !chunk.Contains(entry + 4, bytes))
        return Wad_Fail("a sound file image runs past the AUDO chunk");
    *image = Wad_At(entry + 4, bytes);
    *length = bytes;
    return true;
}

// Walks the sounds that Sound_Init built, so it must run after Sound_Init.
bool Wave_Init(const WadChunk& chunk) {
    dbg_csol.Output("Wave_Init()\n");
    WadList list;
    if (!Wad_CheckList(chunk, &list)) return false;
    for (size_t i = 0; i < g_sounds.size(); ++i) {
        CSound* sound = g_sounds[i].get();
        if (sound == nullptr) continue;
        // With 5 AUDO entries only indices 0 to 4 are in range; -1 and 5 are out.
        bool inRange = sound->audoIndex >= 0 && static_cast<uint32_t>(sound->audoIndex) < list.count;
        if (!inRange) {
            // Music of kind 3 needs no image, and music of kind 1 only whether
            // one is there; every other sound plays from its image.
            if (sound->kind == kSoundKindMusic || sound->kind == kSoundKindMultimedia) continue;
            return Wad_Fail("sound %s names AUDO entry %d of %u", g_names[i].c_str(), sound->audoIndex, list.count);
        }
        // An in-range index whose list slot is empty leaves the image null.
        if (!Wave_ImageAt(chunk, list, sound->audoIndex, &sound->image, &sound->imageLength)) return false;
    }
    return true;
}

// Sound_InitHardware must run first: a slot built while there is no hardware gets no handle, and
// Restore never rebuilds a slot that exists.
bool Sound_Prepare() {
    for (auto& sound : g_sounds)
        if (sound != nullptr && sound->preload) sound->Restore();
    return true;
}

// Deleted sounds and empty SOND slots fail, as well as indices outside the table.
bool Sound_Exists(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < g_sounds.size() && g_sounds[index] != nullptr;
}

CSound* Sound_Data(int32_t index) { return Sound_Exists(index) ? g_sounds[index].get() : nullptr; }

int32_t Sound_Number() { return static_cast<int32_t>(g_sounds.size()); }

std::string Sound_GetName(int32_t index) {
    if (!Sound_Exists(index)) return "<undefined>";
    return g_names[index];
}

// Only present, named sounds match, and the lowest index wins when names repeat.
int32_t Sound_Find(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < g_sounds.size(); ++i)
        if (g_sounds[i] != nullptr && g_named[i] && g_names[i] == name) return static_cast<int32_t>(i);
    // With the newer system the table is empty: the names are its.
    return Audio_FindName(name);
}

// The name is "__newsound" plus the index, so "__newsound12" for a table of 12. The entry stays
// even when the file fails to load, so the next add gets the following index while this caller
// sees -1.
int32_t Sound_Add(const char* path, int32_t kind, bool preload) {
    int32_t index = static_cast<int32_t>(g_sounds.size());
    char name[32];
    snprintf(name, sizeof name, "__newsound%d", index);
    g_sounds.push_back(std::make_unique<CSound>());
    g_names.push_back(name);
    g_named.push_back(true);
    return g_sounds.back()->LoadFromFile(path, kind, preload) ? index : -1;
}

// The old CSound, with its slot, goes before the file is read. A failed load leaves an empty
// CSound with kind -1 at the index, and the name is kept.
bool Sound_Replace(int32_t index, const char* path, int32_t kind, bool preload) {
    if (index < 0 || static_cast<size_t>(index) >= g_sounds.size()) return false;
    g_sounds[index] = std::make_unique<CSound>();
    return g_sounds[index]->LoadFromFile(path, kind, preload);
}

// Leaves a null hole so the other sounds keep their indices.
bool Sound_Delete(int32_t index) {
    if (!Sound_Exists(index)) return false;
    g_sounds[index].reset();
    g_names[index].clear();
    g_named[index] = false;
    return true;
}

// The sounds go first, so their slot releases run while the wave table still holds those slots.
void Sound_FreeAll() {
    Sound_Free();
    Wave_Clear();
    Audio_Free();
}

// ---- The wave table -----------------------------------------------------------------

int32_t Wave_NewSlot(int32_t kind) {
    // Takes the lowest free slot, or appends one when every slot is in use.
    size_t i = 0;
    while (i < g_waves.size() && g_waves[i].inUse) ++i;
    if (i == g_waves.size()) g_waves.emplace_back();
    g_waves[i].inUse = true;
    // Kind 3 is stored as 1, so both music kinds take the music-volume path in Sound_Volume and
    // never get a device handle.
    g_waves[i].kind = kind == kSoundKindMultimedia ? kSoundKindMusic : kind;
    g_waves[i].handle = nullptr;
    return static_cast<int32_t>(i);
}

int32_t Wave_SlotFromImage(int32_t kind, const uint8_t* image, uint32_t length) {
    int32_t slot = Wave_NewSlot(kind);
    // Music slots, and slots made while no hardware exists, keep a null handle. Load is also given
    // the slot's index.
    if (g_waves[slot].kind != kSoundKindMusic && Sound_Hardware() != nullptr)
        g_waves[slot].handle = Sound_Hardware()->Load(image, length, slot);
    return slot;
}

void Wave_ReleaseSlot(int32_t slot) {
    // Out-of-range and free slots are ignored, so a second release does nothing.
    if (slot < 0 || static_cast<size_t>(slot) >= g_waves.size() || !g_waves[slot].inUse) return;
    WaveSlot& wave = g_waves[slot];
    if (wave.handle != nullptr && Sound_Hardware() != nullptr) Sound_Hardware()->Release(wave.handle);
    // The slot becomes free, but the vector keeps its length so later indices do not move.
    wave = WaveSlot{};
}

const WaveSlot* Wave_Slot(int32_t slot) {
    // Null for any index that is out of range or free, which makes the play, stop and volume calls
    // do nothing.
    if (slot < 0 || static_cast<size_t>(slot) >= g_waves.size() || !g_waves[slot].inUse) return nullptr;
    return &g_waves[slot];
}

int32_t Wave_SlotCount() { return static_cast<int32_t>(g_waves.size()); }

void Wave_Clear() {
    // Each handle is released before the vector is cleared so it goes back to the hardware.
    for (size_t i = 0; i < g_waves.size(); ++i) Wave_ReleaseSlot(static_cast<int32_t>(i));
    g_waves.clear();
    // Sounds that held slots now hold none.
    for (auto& sound : g_sounds)
        if (sound != nullptr) sound->waveSlot = -1;
}

// Only in-use slots with a handle are visited, so music slots are skipped.
void Wave_ForEachHandle(void (*visit)(SoundHandle* handle, void* context), void* context) {
    for (WaveSlot& wave : g_waves)
        if (wave.inUse && wave.handle != nullptr) visit(wave.handle, context);
}

// The file name picks the path. Names ending in .mp3, .mid or .midi go to the music player and
// become the current music, whatever the slot. Any other name plays the slot's handle, and a free
// or invalid slot plays nothing.
void Sound_Play(const char* fileName, int32_t slot, bool loop) {
    SoundHardware* hardware = Sound_Hardware();
    if (hardware == nullptr) return;
    std::string name = fileName != nullptr ? fileName : "";
    if (EndsWith(name, ".mp3")) {
        g_musicName = name;
        hardware->PlayMP3(name.c_str(), loop);
    } else if (EndsWith(name, ".mid") || EndsWith(name, ".midi")) {
        g_musicName = name;
        hardware->PlayMIDI(name.c_str(), loop);
    } else if (const WaveSlot* wave = Wave_Slot(slot)) {
        hardware->Play(wave->handle, loop);
    }
}

void Sound_Stop(const char* fileName, int32_t slot) {
    SoundHardware* hardware = Sound_Hardware();
    if (hardware == nullptr) return;
    // Only the file that is the current music stops the music channel; with "b.mp3" playing,
    // stopping "a.wav" stops a.wav's slot and leaves the music running.
    if (!g_musicName.empty() && fileName != nullptr && g_musicName == fileName) {
        hardware->StopMusic();
        g_musicName.clear();
    } else if (const WaveSlot* wave = Wave_Slot(slot)) {
        hardware->Stop(wave->handle);
    }
}

bool Sound_IsPlaying(const char* fileName, int32_t slot) {
    SoundHardware* hardware = Sound_Hardware();
    if (hardware == nullptr) return false;
    // A name equal to the current music asks the hardware's music state; any other name asks about
    // the slot's handle.
    if (!g_musicName.empty() && fileName != nullptr && g_musicName == fileName) return hardware->PlayingMP3();
    const WaveSlot* wave = Wave_Slot(slot);
    return wave != nullptr && hardware->Playing(wave->handle);
}

// Also forgets the music name, so Sound_Stop and Sound_IsPlaying no longer match it afterwards.
void Sound_StopAll() {
    SoundHardware* hardware = Sound_Hardware();
    if (hardware == nullptr) return;
    for (WaveSlot& wave : g_waves)
        if (wave.inUse) hardware->Stop(wave.handle);
    hardware->StopMusic();
    g_musicName.clear();
}

// Music slots set the single music volume instead of a handle's. timeMs is passed on unchanged.
void Sound_Volume(int32_t slot, float volume, int32_t timeMs) {
    SoundHardware* hardware = Sound_Hardware();
    const WaveSlot* wave = Wave_Slot(slot);
    if (hardware == nullptr || wave == nullptr) return;
    if (wave->kind == kSoundKindMusic)
        hardware->SetMusicVolume(volume, timeMs);
    else
        hardware->SetVolume(wave->handle, volume, timeMs);
}

void Sound_GlobalVolume(float volume) {
    if (Sound_Hardware() != nullptr) Sound_Hardware()->SetMasterVolume(volume);
}

const std::string& Sound_MusicFileName() { return g_musicName; }
void Sound_SetMusicFileName(const std::string& name) { g_musicName = name; }

// The embedded image of a music file, for music that is not beside the game.
const uint8_t* Sound_MusicImage(const char* fileName, uint32_t* length) {
    // Only sounds with an embedded image count, and the first exact file-name match wins. The
    // newer system is asked only when no sound here matches.
    for (auto& sound : g_sounds)
        if (sound != nullptr && sound->image != nullptr && sound->fileName == fileName) {
            *length = sound->imageLength;
            return sound->image;
        }
    return Audio_MusicImage(fileName, length);
}
