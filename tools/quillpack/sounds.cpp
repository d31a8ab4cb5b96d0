/*
 * Turns the description's "sounds" array into SoundDef records, loads each sound's file and writes
 * the sounds as two chunks. ReadSounds checks each entry's keys and ranges, and rejects a music
 * kind whose file name has no music extension. LoadSounds resolves each file against the
 * description's folder, reads it whole into `bytes` and checks the content of music kinds named
 * ".mp3". WriteSoundChunks then emits one SOND entry per sound and one AUDO entry holding that
 * sound's raw bytes, linked by the shared index i. Since only LoadSounds fills `bytes`, it must
 * run before WriteSoundChunks for AUDO to carry the files.
 */
#include "sounds.h"

#include <fstream>
#include <iterator>

#include "wad_writer.h"

namespace quillpack {

namespace {

// Upper bound passed to ReadInt32 for "kind", so the accepted kinds are 0 to 3 inclusive.
constexpr int32_t kMaxSoundKind = 3;
constexpr int32_t kMaxEffects = 127;  // the seven effect bits
constexpr int32_t kKindMusic = 1;
constexpr int32_t kKindMultimedia = 3;
// Music plays through the music channel by file name, which knows MP3 only;
// a MIDI name plays the MP3 of the same name.  Anything else plays nothing.
const char* const kMusicExtensions[] = {".mp3", ".mid", ".midi"};
// Appended to both the file-name error and the content error, so each message lists what every
// kind accepts.
const char* const kKindFormats =
    "kinds 1 (background music) and 3 (multimedia) take an MP3 file (\".mp3\"; a \".mid\" or \".midi\" name "
    "plays the \".mp3\" of the same name), kinds 0 (normal) and 2 (3-D) a WAV file";

// Keeps what follows the last '/' or '\\', so either separator counts: "music/a.mp3" gives
// "a.mp3", and a name with neither comes back whole.
std::string FilePart(const std::string& file) {
    size_t cut = file.find_last_of("/\\");
    return cut == std::string::npos ? file : file.substr(cut + 1);
}

// Takes the dot and what follows from the file part only, so a dot in a folder name is ignored:
// "a.b/c" gives "" and "x/song.MP3" gives ".MP3", which the case-sensitive comparisons below do
// not match to ".mp3".
std::string ExtensionPart(const std::string& file) {
    std::string part = FilePart(file);
    size_t dot = part.rfind('.');
    return dot == std::string::npos ? std::string() : part.substr(dot);
}

// Kinds 1 and 3 both play through the music channel and take the music rules below.
bool IsMusic(const SoundDef& sound) { return sound.kind == kKindMusic || sound.kind == kKindMultimedia; }

bool HasMusicName(const std::string& file) {
    const std::string extension = ExtensionPart(file);
    for (const char* music : kMusicExtensions)
        if (extension == music) return true;
    return false;
}

// An MP3 file begins with an ID3 tag or with the sync bits of a frame.
bool LooksLikeMp3(const std::vector<uint8_t>& bytes) {
    // Either the three-byte "ID3" tag mark, or a first byte of 0xFF followed by a byte whose top
    // three bits are set (the frame sync); fewer than two bytes never passes.
    if (bytes.size() >= 3 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') return true;
    return bytes.size() >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}

}  // namespace

// An object element becomes exactly one SoundDef even when it has errors; a non-object element is
// reported by ExpectObject and adds nothing.
std::vector<SoundDef> ReadSounds(json_object* root, Diagnostics& diag) {
    std::vector<SoundDef> sounds;
    ForEachElement(root, "sounds", "$", diag, [&](json_object* item, const std::string& path) {
        SoundDef sound;
        sound.path = path;
        if (!ExpectObject(item, path, diag)) return;
        CheckKeys(item, path, {"name", "file", "kind", "volume", "pan", "preload", "effects"}, diag);
        ReadString(item, "name", path, &sound.name, diag);
        // A missing file is reported here and `file` stays empty, so the music-name check below
        // and LoadSounds both skip it.
        if (Member(item, "file") == nullptr) diag.Error(PathKey(path, "file"), "missing");
        ReadString(item, "file", path, &sound.file, diag);
        ReadInt32(item, "kind", path, 0, kMaxSoundKind, &sound.kind, diag);
        ReadFloat(item, "volume", path, &sound.volume, diag);
        ReadFloat(item, "pan", path, &sound.pan, diag);
        ReadBool(item, "preload", path, &sound.preload, diag);
        ReadInt32(item, "effects", path, 0, kMaxEffects, &sound.effects, diag);
        // Runs after "kind" is read so IsMusic sees the final kind; an empty file name is skipped.
        if (IsMusic(sound) && !sound.file.empty() && !HasMusicName(sound.file))
            diag.Error(PathKey(path, "file"), "\"" + FilePart(sound.file) + "\" is not music: " + kKindFormats);
        sounds.push_back(std::move(sound));
    });
    return sounds;
}

void LoadSounds(const std::string& baseDir, std::vector<SoundDef>* sounds, Diagnostics& diag) {
    for (SoundDef& sound : *sounds) {
        if (sound.file.empty()) continue;
        // A relative name is joined to baseDir: "snd/a.wav" under "proj" opens "proj/snd/a.wav"; a
        // name starting with '/' or an empty baseDir uses the name as given.
        std::string full = sound.file[0] == '/' || baseDir.empty() ? sound.file : baseDir + "/" + sound.file;
        std::ifstream in(full, std::ios::binary);
        if (!in) {
            // The sound keeps empty bytes, and the loop goes on so every unreadable file is
            // reported.
            diag.Error(PathKey(sound.path, "file"), "cannot read " + full);
            continue;
        }
        sound.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Reported when the size exceeds 2^31-1, the largest length a signed 32-bit field can
        // hold.
        if (sound.bytes.size() > 0x7fffffffu) diag.Error(PathKey(sound.path, "file"), "the file is too large");
        // Only music kinds with an ".mp3" name have their content checked; a ".mid" or ".midi"
        // name is not checked, since it names the MP3 that is played instead.
        if (IsMusic(sound) && ExtensionPart(sound.file) == ".mp3" && !LooksLikeMp3(sound.bytes))
            diag.Error(PathKey(sound.path, "file"), full + " is not an MP3 file: " + kKindFormats);
    }
}

void WriteSoundChunks(WadWriter& wad, const std::vector<SoundDef>& sounds) {
    // With no sounds, neither SOND nor AUDO is added.
    if (sounds.empty()) return;
    ChunkWriter& sond = wad.AddChunk("SOND");
    // Slot i sits at slots + 4 * i and receives the position of entry i once that entry begins.
    size_t slots = sond.List(static_cast<uint32_t>(sounds.size()));
    for (size_t i = 0; i < sounds.size(); ++i) {
        const SoundDef& sound = sounds[i];
        sond.SetLocal(slots + 4 * i, sond.Here());
        sond.String(wad.Strings(), sound.name);
        sond.I32(sound.kind);
        // The extension and the file part are written as separate strings, and the folder part of
        // `file` is dropped.
        sond.String(wad.Strings(), ExtensionPart(sound.file));
        sond.String(wad.Strings(), FilePart(sound.file));
        sond.I32(sound.effects);
        sond.F32(sound.volume);
        sond.F32(sound.pan);
        sond.Bool(sound.preload);
        sond.I32(static_cast<int32_t>(i));  // AUDO entry i
    }
    ChunkWriter& audo = wad.AddChunk("AUDO");
    size_t images = audo.List(static_cast<uint32_t>(sounds.size()));
    for (size_t i = 0; i < sounds.size(); ++i) {
        audo.SetLocal(images + 4 * i, audo.Here());
        // Each AUDO entry is a 32-bit length followed by the bytes, zero-padded to a 4-byte
        // boundary; from an aligned start, a 5-byte file takes 4 + 5 + 3 bytes.
        audo.U32(static_cast<uint32_t>(sounds[i].bytes.size()));
        audo.Bytes(sounds[i].bytes.data(), sounds[i].bytes.size());
        while (audo.Here() % 4 != 0) audo.Bytes("\0", 1);
    }
}

}  // namespace quillpack
