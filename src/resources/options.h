#pragma once
// The game's options: the OPTN chunk (35 option words, then the game's
// constants) and "options.ini" beside the game data file.
//
// OPTN: words 0-34 as below, word 35 the constant count n, then n pairs of
// words (offset of the name, offset of the value text).
#include <cstdint>

#include "resources/game_file.h"

constexpr int kOptionWordCount = 35;       // option words before the constant count
constexpr int kOptionCreateFirstWord = 34; // read only from header version 5 on
constexpr int kOptionCreateFirstVersion = 5;

struct GameOptions {
    bool fullScreen = false;          // word 0; false when "-inawindow" was given
    bool option1 = false;             // word 1, stored only
    bool newAudio = false;            // word 2: the new audio system (SOND/AUDO readers)
    bool option3 = false;             // word 3, stored only
    bool showCursor = true;           // word 4
    uint32_t option5 = 100;           // word 5, stored only
    bool option6 = false;             // word 6, stored only
    bool option7 = false;             // word 7, stored only
    uint32_t windowColour = 0xFFFFFF; // word 8
    bool setDisplayMode = false;      // word 9
    uint32_t colourDepthCode = 0;     // word 10: 1 = 16 bits, 2 = 32 bits
    uint32_t resolutionCode = 0;      // word 11
    uint32_t frequencyCode = 0;       // word 12
    bool option13 = false;            // word 13, stored only
    uint32_t option14 = 0;            // word 14, stored only
    bool altEnterSwitches = true;     // word 15
    bool option16 = true;             // words 16-20, stored only
    bool option17 = true;
    bool option18 = true;
    bool option19 = true;
    bool option20 = true;
    uint32_t option21 = 0;            // word 21, stored only
    bool freezeOnLostFocus = false;   // word 22
    bool option23 = true;             // word 23, stored only (no loading bar is drawn)
    uint32_t loadingImage = 0;        // word 26: file offset of a texture-page entry, 0 none
    bool option27 = false;            // word 27, stored only
    uint32_t option28 = 255;          // word 28, stored only: 0 or 1 once loaded
    bool option29 = true;             // word 29, stored only
    bool displayErrors = true;        // word 30
    bool option31 = false;            // word 31, stored only
    bool abortOnError = false;        // word 32
    bool unsetVariableError = false;  // word 33
    bool createEventFirst = false;    // word 34 (header version 5 on): create event before creation code
};

// The options now in force.
GameOptions& Game_Options();
// Set by "-inawindow": word 0 is then read as 0.
void Option_SetInAWindow(bool inAWindow);
// Every option to its default; the last Init step of pass 2.
void Option_Defaults();
// The OPTN reader.  False on a damaged chunk.
bool Option_Load(const WadChunk& chunk);

// The game's constants (owned copies; a slot may hold null).
int Option_ConstantCount();
const char* Option_ConstantName(int index);
const char* Option_ConstantValue(int index);
// From the constants "VersionMajor" and "VersionMinor".
int Game_VersionMajor();
int Game_VersionMinor();
// Frees the constants (game end).
void Option_FreeConstants();

// ---- "options.ini" -----------------------------------------------------------

// The path of "options.ini" beside the game file: the part of `gamePath` from
// its last "/" (else "\") on replaced by "/options.ini".  False when the path
// has neither separator (no ini is read) or the result does not fit.
bool Runner_OptionsIniPath(const char* gamePath, char* out, int outSize);

// What the options file asked for; start-up applies it.
struct RunnerIniSettings {
    // Allowed orientations, in the order the platform services take them.
    bool landscape = true, portrait = true, landscapeFlipped = true, portraitFlipped = true;
    bool debugGiven = false, debug = false;  // "Debug": as "-debug"
    bool traceGiven = false, trace = false;  // "Trace": as "-trace"
};

class IniFile;
// Looks for "options.ini" beside the game file: logs "Checking if INIFile %s
// Exists\n", and when the file is there reads it (kept for the whole run:
// Runner_OptionsIni) and applies it with Runner_ReadIni; otherwise logs
// "!!!!No INI File %s\n".  A game path without a folder reads no ini and logs
// nothing.  True when an ini was read.  Start-up then hands Runner_OptionsIni()
// to the virtual-button reader.
bool Runner_LoadOptionsIni(const char* gamePath);
// The options ini read by Runner_LoadOptionsIni, or null.
IniFile* Runner_OptionsIni();
// Applies the "DEFAULT" section of the options file.
void Runner_ReadIni(const IniFile& ini);
const RunnerIniSettings& Runner_IniSettings();
// Frees the options ini (the end of the run).
void Runner_FreeOptionsIni();
