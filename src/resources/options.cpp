/*
 * Reads the OPTN chunk into the global GameOptions and the game's constant table, and reads
 * "options.ini" beside the game file into RunnerIniSettings. Option_Load first checks that the 35
 * option words and any loading-image entry lie in the file. It then maps the words onto option
 * fields through two member-pointer tables, sets the window colour, and finally copies the
 * constant pairs, noting the two version constants as it goes. Option_SetInAWindow must be called
 * before Option_Load for word 0 to honour it, and Option_Defaults keeps the audio and create-order
 * choices across a reset. Once read, the options ini stays held in g_optionsIni until
 * Runner_FreeOptionsIni.
 */
#include "resources/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/ini.h"
#include "foundation/memory_manager.h"
#include "foundation/strings.h"
#include "resources/game_header.h"
#include "world/main_window.h"

namespace {

// Word 26 holds the file offset of a texture-page entry for the loading image; Option_Load checks
// that kTexturePageEntryBytes from that offset lie in the file before storing it.
constexpr uint32_t kWordLoadingImage = 26;
constexpr uint64_t kTexturePageEntryBytes = 22;  // eleven 16-bit fields
// The constant count is word 35, so it sits 140 bytes into the chunk.
constexpr uint32_t kWordConstantCount = kOptionWordCount;  // right after the option words
constexpr char kOptionsIniName[] = "/options.ini";
constexpr char kIniSection[] = "DEFAULT";
// Room for the options-ini path: the resolved-name size of the file layer.
constexpr int kIniPathSize = kLoadSavePathSize;

GameOptions g_options;
bool g_inAWindow = false;
RunnerIniSettings g_ini;
// Replaced by each Runner_LoadOptionsIni that finds its file, deleted by Runner_FreeOptionsIni,
// and handed out by Runner_OptionsIni.
IniFile* g_optionsIni = nullptr;  // kept for the whole run once read

// Both arrays have g_constantCount slots; Option_FreeConstants frees every slot and both arrays,
// then puts the count back to 0.
char** g_constantNames = nullptr;   // memory-manager arrays of g_constantCount owned copies
char** g_constantValues = nullptr;
int g_constantCount = 0;
// These stay 0 unless a constant named exactly "VersionMajor" or "VersionMinor" was read; a later
// constant of the same name overwrites an earlier one.
int g_versionMajor = 0;
int g_versionMinor = 0;

// Option words read as flags (true when not 0) and as plain numbers.  Words
// 0, 28 and 34 have rules of their own (ApplyWords).
struct FlagWord {
    int word;
    bool GameOptions::*field;
};
struct NumberWord {
    int word;
    uint32_t GameOptions::*field;
};

// ApplyWords stores word != 0 into the bool field each entry points at; each entry writes a
// different field, so the order of entries does not matter.
constexpr FlagWord kFlagWords[] = {
    {1, &GameOptions::option1},           {2, &GameOptions::newAudio},          {3, &GameOptions::option3},
    {4, &GameOptions::showCursor},        {6, &GameOptions::option6},           {7, &GameOptions::option7},
    {9, &GameOptions::setDisplayMode},    {13, &GameOptions::option13},         {15, &GameOptions::altEnterSwitches},
    {16, &GameOptions::option16},         {17, &GameOptions::option17},         {18, &GameOptions::option18},
    {19, &GameOptions::option19},         {20, &GameOptions::option20},         {22, &GameOptions::freezeOnLostFocus},
    {23, &GameOptions::option23},         {27, &GameOptions::option27},         {29, &GameOptions::option29},
    {30, &GameOptions::displayErrors},    {31, &GameOptions::option31},         {32, &GameOptions::abortOnError},
    {33, &GameOptions::unsetVariableError},
};

// Each entry copies its word unchanged into a uint32_t field, so colourDepthCode, resolutionCode
// and frequencyCode stay as codes here.
constexpr NumberWord kNumberWords[] = {
    {5, &GameOptions::option5},          {8, &GameOptions::windowColour},   {10, &GameOptions::colourDepthCode},
    {11, &GameOptions::resolutionCode},  {12, &GameOptions::frequencyCode}, {14, &GameOptions::option14},
    {21, &GameOptions::option21},        {kWordLoadingImage, &GameOptions::loadingImage},
};

// `w` must hold all kOptionWordCount words, as Option_Load guarantees. Word 0 gives full screen
// only when "-inawindow" was not given, so the flag from Option_SetInAWindow must already be set
// when this runs.
void ApplyWords(const uint32_t* w) {
    GameOptions& o = g_options;
    for (const FlagWord& flag : kFlagWords) o.*flag.field = w[flag.word] != 0;
    for (const NumberWord& number : kNumberWords) o.*number.field = w[number.word];
    o.fullScreen = w[0] != 0 && !g_inAWindow;
    o.option28 = w[28] != 0 ? 1 : 0;  // a flag kept in a word whose default is 255
    // For header versions below 5, word 34 is ignored and createEventFirst keeps the value
    // Option_Defaults left it.
    if (Game_HeaderVersion() >= kOptionCreateFirstVersion) o.createEventFirst = w[kOptionCreateFirstWord] != 0;
}

// A decimal integer as the version constants and the ini keys hold it; text
// that is not a number reads 0, and a number out of range is clamped.
int ParseDecimal(const char* text) {
    errno = 0;
    // strtol reads a leading decimal integer and gives 0 when there is none, so "12abc" reads 12
    // and "abc" reads 0. Where long is wider than int, values past the int range are clamped to
    // INT_MAX or INT_MIN.
    long value = strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// A string field of a constant pair: offset 0 leaves the slot empty.
bool ReadConstantText(uint32_t offset, int index, char** slot) {
    if (offset == 0) return true;
    // Wad_String gives null when the offset does not lead to a string in the file, and that fails
    // the whole chunk.
    const char* text = Wad_String(offset);
    if (text == nullptr) return Wad_Fail("constant %d of the OPTN chunk does not point at a string", index);
    *slot = String_Copy(text);
    return true;
}

void NoteVersionConstant(const char* name, const char* value) {
    // A constant without a name cannot be a version constant; a version constant without a value
    // sets its number to 0.
    if (name == nullptr) return;
    int number = value == nullptr ? 0 : ParseDecimal(value);
    if (strcmp(name, "VersionMajor") == 0) g_versionMajor = number;
    if (strcmp(name, "VersionMinor") == 0) g_versionMinor = number;
}

bool ReadConstants(const WadChunk& chunk) {
    // Example: for a chunk at offset 1000, the count is at 1140, and pair i has its name offset at
    // 1144 + 8 * i and its value offset at 1148 + 8 * i.
    uint32_t countAt = chunk.offset + 4 * kWordConstantCount;
    uint32_t count = 0;
    if (!chunk.Contains(countAt, 4) || !Wad_ReadU32(countAt, &count))
        return Wad_Fail("the OPTN chunk has no constant count");
    // The size is computed in 64 bits, so a huge count cannot wrap and pass the check; the INT_MAX
    // / 8 bound keeps the count usable as an int.
    if (!chunk.Contains(countAt + 4, 8ull * count) || count > INT_MAX / 8)
        return Wad_Fail("the %u constants do not fit in the OPTN chunk", count);
    // The previous constants are freed only after the count has passed both checks, so a chunk
    // refused there leaves them in place.
    Option_FreeConstants();
    // With no constants, both arrays stay null and the count stays 0.
    if (count == 0) return true;
    g_constantNames = static_cast<char**>(MEM_ALLOC(sizeof(char*) * count));
    g_constantValues = static_cast<char**>(MEM_ALLOC(sizeof(char*) * count));
    g_constantCount = static_cast<int>(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t name = Wad_U32At(countAt + 4 + 8 * i);
        const uint32_t value = Wad_U32At(countAt + 8 + 8 * i);
        if (!ReadConstantText(name, static_cast<int>(i), &g_constantNames[i]) ||
            !ReadConstantText(value, static_cast<int>(i), &g_constantValues[i]))
            return false;
        NoteVersionConstant(g_constantNames[i], g_constantValues[i]);
    }
    return true;
}

// An orientation key: a decimal integer, a missing key counting as 1.
bool Orientation(const IniFile& ini, const char* key) { return ini.ReadInt(kIniSection, key, 1) != 0; }

// A switch given as a decimal integer; `given` tells whether the key is there.
bool Switch(const IniFile& ini, const char* key, bool* given) {
    *given = ini.ReadString(kIniSection, key, nullptr) != nullptr;
    // `given` comes from the ReadString probe, whose null default marks a missing key, so
    // "Debug=0" counts as given and off.
    return ini.ReadInt(kIniSection, key, 0) != 0;
}

}  // namespace

GameOptions& Game_Options() { return g_options; }
void Option_SetInAWindow(bool inAWindow) { g_inAWindow = inAWindow; }

void Option_Defaults() {
    bool newAudio = g_options.newAudio;  // the audio choice has no default: it stays
    // The create-order choice survives a reset, just as the audio choice does.
    bool createFirst = g_options.createEventFirst;
    g_options = GameOptions{};
    g_options.newAudio = newAudio;
    g_options.createEventFirst = createFirst;
}

bool Option_Load(const WadChunk& chunk) {
    uint32_t words[kOptionWordCount];
    if (!chunk.Contains(chunk.offset, 4ull * kOptionWordCount))
        return Wad_Fail("the OPTN chunk is too short for its %d option words", kOptionWordCount);
    for (int i = 0; i < kOptionWordCount; ++i) Wad_ReadU32(chunk.offset + 4 * static_cast<uint32_t>(i), &words[i]);
    uint32_t image = words[kWordLoadingImage];
    // Offset 0 means no loading image and is not checked.
    if (image != 0 && Wad_At(image, kTexturePageEntryBytes) == nullptr)
        return Wad_Fail("the loading image of the OPTN chunk lies outside the file");
    ApplyWords(words);
    // This runs before the constants are read, so a damaged constant table still leaves the
    // options and the window colour applied.
    GR_Window_Set_Color(g_options.windowColour);
    return ReadConstants(chunk);
}

int Option_ConstantCount() { return g_constantCount; }

const char* Option_ConstantName(int index) {
    return index >= 0 && index < g_constantCount ? g_constantNames[index] : nullptr;
}

const char* Option_ConstantValue(int index) {
    return index >= 0 && index < g_constantCount ? g_constantValues[index] : nullptr;
}

int Game_VersionMajor() { return g_versionMajor; }
int Game_VersionMinor() { return g_versionMinor; }

void Option_FreeConstants() {
    for (int i = 0; i < g_constantCount; ++i) {
        MEM_FREE(g_constantNames[i]);
        MEM_FREE(g_constantValues[i]);
    }
    MEM_FREE(g_constantNames);
    MEM_FREE(g_constantValues);
    g_constantNames = nullptr;
    g_constantValues = nullptr;
    g_constantCount = 0;
}

// ---- "options.ini" ---------------------------------------------------------------

bool Runner_OptionsIniPath(const char* gamePath, char* out, int outSize) {
    // A backslash is looked for only when the path has no '/' at all. Example: "data/game.win"
    // cuts at 4 and gives "data/options.ini", which needs 4 + 13 = 17 bytes including the
    // terminator.
    const char* cut = strrchr(gamePath, '/');
    if (cut == nullptr) cut = strrchr(gamePath, '\\');
    if (outSize <= 0) return false;
    if (cut == nullptr) {
        // A bare file name: the game lies in the current folder, and so does
        // its ini (without this, "-game game.win" would lose its options).
        if (sizeof kOptionsIniName - 1 > static_cast<size_t>(outSize)) return false;
        // Copies "options.ini" and its terminator, 12 bytes in all, skipping the leading '/'.
        memcpy(out, kOptionsIniName + 1, sizeof kOptionsIniName - 1);
        return true;
    }
    size_t folder = static_cast<size_t>(cut - gamePath);
    // sizeof kOptionsIniName counts the terminator, so the check leaves room for it.
    if (folder + sizeof kOptionsIniName > static_cast<size_t>(outSize)) return false;
    memcpy(out, gamePath, folder);
    memcpy(out + folder, kOptionsIniName, sizeof kOptionsIniName);
    return true;
}

bool Runner_LoadOptionsIni(const char* gamePath) {
    char path[kIniPathSize];
    // A path whose ini name does not fit the buffer reads no ini and logs nothing.
    if (!Runner_OptionsIniPath(gamePath, path, sizeof path)) return false;
    dbg_csol.Output("Checking if INIFile %s Exists\n", path);
    int32_t length = 0;
    uint8_t* text = LoadSave_ReadWholeFile(path, &length);
    if (text == nullptr) {
        dbg_csol.Output("!!!!No INI File %s\n", path);
        return false;
    }
    // The previous ini is freed only once the new file has been read, so a missing file leaves the
    // ini already held in place.
    Runner_FreeOptionsIni();
    g_optionsIni = new IniFile();
    g_optionsIni->OpenFromText(path, reinterpret_cast<const char*>(text), length);
    MEM_FREE(text);
    Runner_ReadIni(*g_optionsIni);
    return true;
}

IniFile* Runner_OptionsIni() { return g_optionsIni; }

void Runner_ReadIni(const IniFile& ini) {
    // Starting from the defaults means keys absent from this ini do not keep values from an ini
    // read earlier.
    g_ini = RunnerIniSettings{};
    g_ini.landscape = Orientation(ini, "OrientLandscape");
    g_ini.portrait = Orientation(ini, "OrientPortrait");
    g_ini.landscapeFlipped = Orientation(ini, "OrientLandscapeFlipped");
    g_ini.portraitFlipped = Orientation(ini, "OrientPortraitFlipped");
    g_ini.debug = Switch(ini, "Debug", &g_ini.debugGiven);
    g_ini.trace = Switch(ini, "Trace", &g_ini.traceGiven);
}

const RunnerIniSettings& Runner_IniSettings() { return g_ini; }

void Runner_FreeOptionsIni() {
    delete g_optionsIni;
    g_optionsIni = nullptr;
}
