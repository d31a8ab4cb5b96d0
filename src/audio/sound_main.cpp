// Start, frame and end of the audio subsystem: one SoundHardware serves the
// older system and the newer system's music.
#include <memory>

#include "audio/audio_system.h"
#include "audio/music_channel.h"
#include "audio/sound_hardware.h"
#include "audio/sound_services.h"
#include "audio/sound_table.h"

namespace {

std::unique_ptr<SoundHardware> g_hardware;

}  // namespace

SoundHardware* Sound_Hardware() { return g_hardware.get(); }

bool Sound_InitHardware() {
    if (g_hardware != nullptr) Sound_QuitHardware();  // a second start begins from nothing
    g_hardware = std::make_unique<SoundHardware>();
    g_hardware->Init();
    Wave_Clear();
    MusicChannel_SetImageLookup(Sound_MusicImage);
    Audio_Init(g_hardware.get());
    return false;
}

void Sound_Tick() {
    if (g_hardware != nullptr) g_hardware->Tick();
    Audio_Tick();
}

void Sound_InitModule() {}

void Sound_Nop(IniFile*) {}

bool Sound_QuitHardware() {
    if (g_hardware != nullptr) {
        // Everything made on the device goes before the device does.
        Wave_Clear();
        Audio_ReleaseDevice();
        g_hardware->Quit();
    }
    MusicChannel_SetImageLookup(nullptr);
    return true;
}
