/*
 * Keeps one music stream and an alias counter as file-wide state. MCI_OpenAndPlay builds a path,
 * reads the bytes from a file or a registered embedded image, opens the stream and plays it. Later
 * calls act only while g_aliasOpen is true. Each open raises g_alias, so a script's alias word
 * matches only the latest open. MCI_Command splits a command string into words and routes them to
 * the same operations, MCI_Update must run each frame to feed the stream, and MCI_Shutdown closes
 * it and restores full volume.
 */
#include "audio/music_channel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/cd_audio.h"
#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "platform/music_stream.h"

namespace {

// Starts at 0 and the first open makes it 1, so the current alias is MediaFile followed by this
// number.
int32_t g_alias = 0;
bool g_aliasOpen = false;  // the alias of g_alias holds an open file
MusicStream g_stream;
std::string g_lastPath;
// The volume in thousandths, kept across opens so that a new file starts at the last level set. It
// is never below 0 and may pass 1000.
int32_t g_lastVolume = 1000;
MusicImageLookup g_lookup = nullptr;
// How the open alias was set: times in milliseconds, seeks to the exact
// place.  Each new alias starts with neither.
bool g_millisecondTimes = false;
bool g_seekExactly = false;

// A comparison that ignores case, used for every command word and setting.
bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

const char* const kNotOpen = "The specified device is not open.";
const char* const kBadSetting = "The specified parameter is out of range for the specified command.";

// The full path of a music name: absolute names as given, others from the
// program folder.  Empty when it would not fit.
std::string FullPath(const char* name) {
    // The program folder string is put in front as it stands; no separator is added here.
    std::string path = (name[0] == '/' || name[0] == '\\') ? std::string(name)
                                                           : std::string(GetProgramDirectory()) + name;
    // A path of kMusicCommandSize characters or more becomes empty, which MCI_OpenAndPlay reports
    // as a file name that is too long.
    return path.size() < kMusicCommandSize ? path : std::string();
}

// The music file's bytes: through the confined file access, else an
// embedded image of the same name.  False with a reason.
bool ReadMusic(const char* name, const std::string& path, std::vector<uint8_t>* bytes, const char** why) {
    char resolved[kLoadSavePathSize];
    LoadSave_BundlePath(resolved, sizeof resolved, path.c_str());
    int32_t size = 0;
    // An empty resolved path skips the file read and falls through to the embedded image.
    uint8_t* data = resolved[0] != '\0' ? LoadSave_ReadWholeFile(resolved, &size) : nullptr;
    if (data != nullptr) {
        // The bytes are copied out so the read buffer can go back to the memory manager at once.
        bytes->assign(data, data + size);
        MemoryManager::Free(data);
        return true;
    }
    uint32_t length = 0;
    // The image is looked up by the name as given, not by the full path. Its bytes are copied and
    // the image itself is never freed here.
    const uint8_t* image = g_lookup != nullptr ? g_lookup(name, &length) : nullptr;
    if (image != nullptr) {
        bytes->assign(image, image + length);
        return true;
    }
    *why = "The specified file cannot be found.";
    return false;
}

// The two settings of the open alias; each gives the failure's text, or null.
const char* SetTimeFormat(const std::string& format) {
    if (!g_aliasOpen) return kNotOpen;
    if (!Same(format, "milliseconds") && !Same(format, "ms")) return kBadSetting;
    g_millisecondTimes = true;
    return nullptr;
}

// Only on or off, in any case, is accepted; the flag follows which one was given.
const char* SetSeekExactly(const std::string& onOff) {
    if (!g_aliasOpen) return kNotOpen;
    if (!Same(onOff, "on") && !Same(onOff, "off")) return kBadSetting;
    g_seekExactly = Same(onOff, "on");
    return nullptr;
}

}  // namespace

void MusicChannel_SetImageLookup(MusicImageLookup lookup) { g_lookup = lookup; }

void MCI_OpenAndPlay(const char* fileName, bool loop) {
    std::string path = FullPath(fileName != nullptr ? fileName : "");
    // The alias number advances and the alias counts as closed even when this open then fails, so
    // commands naming the previous alias stop matching.
    ++g_alias;
    g_aliasOpen = false;
    g_lastPath = path;
    std::vector<uint8_t> bytes;
    // This default reason covers the empty-path case, where ReadMusic is never called.
    const char* why = "The file name is too long.";
    std::string error;
    if (path.empty() || !ReadMusic(fileName, path, &bytes, &why)) {
        dbg_csol.Output("error opening mp3 file %s - %s\n", path.c_str(), why);
    } else if (!g_stream.Open(bytes.data(), bytes.size(), &error)) {
        dbg_csol.Output("error opening mp3 file %s - %s\n", path.c_str(), error.c_str());
    } else {
        // Only a successful open resets both settings and applies the kept volume. After
        // MCI_SetVolume(0.5), for example, the new stream starts at gain 0.5.
        g_aliasOpen = true;
        g_millisecondTimes = false;
        g_seekExactly = false;
        g_stream.SetGain(static_cast<float>(g_lastVolume) / 1000.0f);
    }
    // Both settings are applied here; when the open failed, each reports the device as not open.
    if (const char* failure = SetTimeFormat("milliseconds"))
        dbg_csol.Output("error opening set file time format for %s - %s\n", path.c_str(), failure);
    if (const char* failure = SetSeekExactly("on"))
        dbg_csol.Output("error opening set file seek exactly for %s - %s\n", path.c_str(), failure);
    if (!g_aliasOpen) {
        dbg_csol.Output("error playing file for %s - %s\n", path.c_str(), kNotOpen);
        return;
    }
    g_stream.Play(loop);
}

void MCI_Pause() {
    if (!g_aliasOpen) return dbg_csol.Output("error pausing mp3 file - %s\n", kNotOpen);
    g_stream.Pause();
}

void MCI_Resume() {
    if (!g_aliasOpen) return dbg_csol.Output("error resuming mp3 file - %s\n", kNotOpen);
    g_stream.Resume();
}

// With no alias open, the messages of the seek, stop and close steps are each logged and nothing
// else happens.
void MCI_StopAndClose() {
    if (!g_aliasOpen) {
        dbg_csol.Output("error stopping mp3 file seeking - %s\n", kNotOpen);
        dbg_csol.Output("error stopping mp3 - %s\n", kNotOpen);
        dbg_csol.Output("error closing mp3 - %s\n", kNotOpen);
        return;
    }
    g_stream.Stop();
    g_stream.Close();
    g_aliasOpen = false;
}

void MCI_SetVolume(float volume) {
    // Truncated toward zero, as the device takes whole steps of 1/1000.
    double scaled = static_cast<double>(volume) * 1000.0;
    // NaN fails both tests and becomes level 0, as do values out of int32 range. For example,
    // 0.7531 gives 753.
    int32_t level = (scaled > -2147483648.0 && scaled < 2147483648.0) ? static_cast<int32_t>(scaled) : 0;
    if (!g_aliasOpen) return dbg_csol.Output("error setting mp3 volume to %g(%d) - %s\n", volume, level, kNotOpen);
    g_lastVolume = level < 0 ? 0 : level;
    g_stream.SetGain(static_cast<float>(g_lastVolume) / 1000.0f);
}

bool MCI_IsPlaying() {
    if (!g_aliasOpen) {
        dbg_csol.Output("error getting mp3 status - %s\n", kNotOpen);
        return false;
    }
    // Only the mode text "playing" counts, so paused or stopped streams give false.
    return strcmp(g_stream.Mode(), "playing") == 0;
}

void MCI_Update() {
    if (g_aliasOpen) g_stream.Update();
}

int32_t MCI_AliasCounter() { return g_alias; }
const std::string& MCI_LastOpenedPath() { return g_lastPath; }
int32_t MCI_LastVolume() { return g_lastVolume; }
bool MCI_MillisecondTimes() { return g_aliasOpen && g_millisecondTimes; }
bool MCI_SeekExactly() { return g_aliasOpen && g_seekExactly; }

// The stream is closed whether or not an alias is open. The counter is not reset, so later opens
// keep counting.
void MCI_Shutdown() {
    g_stream.Close();
    g_aliasOpen = false;
    g_lastVolume = 1000;
}

// ---- The command language of MCI_command ------------------------------------

namespace {

// Splits a command into words; a double-quoted word may hold blanks.
std::vector<std::string> Words(const char* text) {
    std::vector<std::string> words;
    const char* p = text;
    while (*p != '\0') {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') break;
        std::string word;
        // A quote opens a word that runs to the next quote, or to the end when it is left
        // unclosed. For example, open "my song.mp3" alias x gives four words.
        if (*p == '"') {
            for (++p; *p != '\0' && *p != '"'; ++p) word += *p;
            if (*p == '"') ++p;
        } else {
            for (; *p != '\0' && *p != ' ' && *p != '\t'; ++p) word += *p;
        }
        words.push_back(word);
    }
    return words;
}

// True when the word names the alias that is open now.
bool IsCurrentAlias(const std::string& word) {
    // After the third open, for example, only MediaFile3 matches, in any case.
    return g_aliasOpen && Same(word, ("MediaFile" + std::to_string(g_alias)).c_str());
}

std::string CdCommand(const std::vector<std::string>& words) {
    // Whether a disc is in is the one question about the CD device answered here.
    if (words.size() >= 4 && Same(words[0], "status") && Same(words[2], "media"))
        return CD_Present() ? "true" : "false";
    // Every other CD command gets an empty reply and does nothing.
    return "";
}

}  // namespace

std::string MCI_Command(const char* command) {
    if (command == nullptr || strlen(command) >= kMusicCommandSize) return "";
    std::vector<std::string> words = Words(command);
    if (words.size() < 2) return "";
    const std::string& verb = words[0];
    // A second word of cdaudio sends the command to the CD handler, whatever the verb.
    if (Same(words[1], "cdaudio")) return CdCommand(words);
    if (Same(verb, "open")) {
        // open "file" [type ...] [alias NAME]: the alias is always the next number.
        if (g_aliasOpen) MCI_StopAndClose();
        // Words after the file name are ignored. The file is opened through the play path and then
        // stopped, so it waits for a later play command.
        MCI_OpenAndPlay(words[1].c_str(), false);
        if (g_aliasOpen) g_stream.Stop();
        return "";
    }
    // The remaining verbs act only on the alias opened last. Any other name gets an empty reply.
    if (!IsCurrentAlias(words[1])) return "";
    if (Same(verb, "play")) {
        g_stream.Play(words.size() > 2 && Same(words[2], "repeat"));
    } else if (Same(verb, "pause")) {
        MCI_Pause();
    } else if (Same(verb, "resume")) {
        MCI_Resume();
    } else if (Same(verb, "stop") || Same(verb, "seek")) {
        // Seek is treated exactly as stop; its target words are not read.
        g_stream.Stop();
    } else if (Same(verb, "close")) {
        MCI_StopAndClose();
    } else if (Same(verb, "set") && words.size() == 5 && Same(words[2], "time") && Same(words[3], "format")) {
        // The reply stays empty whether or not the setting was accepted.
        SetTimeFormat(words[4]);
    } else if (Same(verb, "set") && words.size() == 5 && Same(words[2], "seek") && Same(words[3], "exactly")) {
        SetSeekExactly(words[4]);
    } else if (Same(verb, "setaudio") && words.size() >= 5 && Same(words[2], "volume")) {
        // The last word is the level in thousandths, so "volume to 500" gives 0.5. atoi turns text
        // that is not a number into 0.
        MCI_SetVolume(static_cast<float>(atoi(words.back().c_str())) / 1000.0f);
    } else if (Same(verb, "status") && words.size() >= 3 && Same(words[2], "mode")) {
        // The only command that replies with text.
        return g_stream.Mode();
    }
    return "";
}
