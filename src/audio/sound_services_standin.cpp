// Stand-in for the audio subsystem: no sound exists and nothing plays.  The
// readers accept every chunk (as the real ones do), so games with sounds load;
// the audio module replaces this file and keeps sound_services.h.
#include "audio/sound_services.h"

#include "foundation/console.h"

void Sound_Free() {}

bool Sound_Init(const uint8_t*, uint32_t, const uint8_t*) {
    dbg_csol.Output("Sound_Init()\n");
    return true;
}

bool Audio_Load(const uint8_t*, uint32_t, const uint8_t*) {
    dbg_csol.Output("Audio_Load()\n");
    return true;
}

bool Wave_Init(const uint8_t*) {
    dbg_csol.Output("Wave_Init()\n");
    return true;
}

bool Audio_WAVs(const uint8_t*) {
    dbg_csol.Output("Audio_WAVs()\n");
    return true;
}

bool Sound_InitHardware() { return false; }
bool Sound_Prepare() { return true; }
void Audio_Prepare() {}
void Sound_Tick() {}
void Sound_InitModule() {}
void Sound_Nop(IniFile*) {}
int32_t Sound_Find(const char*) { return -1; }
bool Sound_QuitHardware() { return true; }
void Sound_FreeAll() {}
