/*
 * Starts and stops SDL's video and event subsystems together, and answers display queries that
 * report nothing until video is started. SdlVideo_Init refuses SDL's fallback to the offscreen
 * driver unless the video-driver hint asked for it, and it shuts the subsystems down again before
 * it reports that.
 */
#include "platform/sdl_video.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstring>

namespace {
constexpr Uint32 kVideoSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
constexpr int kFullColourDepth = 32;
}

namespace {

// SDL falls back to its offscreen driver when no display answers; a run
// without a window must be asked for, never slipped into.
bool OffscreenAskedFor() {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked != nullptr && SDL_strcasecmp(asked, "offscreen") == 0;
}

bool NoDisplay(char* error, size_t errorSize, const char* reason) {
    snprintf(error, errorSize,
             "No display is available (%s). To run without one, set SDL_VIDEODRIVER=offscreen.", reason);
    return false;
}

}  // namespace

bool SdlVideo_Init(char* error, size_t errorSize) {
    // Once video is up, a second call returns true and leaves SDL as it is.
    if (SdlVideo_IsStarted()) return true;
    if (SDL_InitSubSystem(kVideoSubsystems) != 0) return NoDisplay(error, errorSize, SDL_GetError());
    // A driver that reports offscreen when no hint asked for it means that no real display
    // answered.
    if (SdlVideo_IsOffscreen() && !OffscreenAskedFor()) {
        SDL_QuitSubSystem(kVideoSubsystems);
        return NoDisplay(error, errorSize, "no video driver found a display");
    }
    return true;
}

void SdlVideo_Quit() {
    if (SdlVideo_IsStarted()) SDL_QuitSubSystem(kVideoSubsystems);
}

bool SdlVideo_IsStarted() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

bool SdlVideo_IsOffscreen() {
    // SDL only names a current driver after video has started.
    const char* driver = SdlVideo_IsStarted() ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver != nullptr && strcmp(driver, "offscreen") == 0;
}

void SdlVideo_GetDisplaySize(int* width, int* height) {
    SDL_DisplayMode mode;
    // Only the first display (index 0) is asked.
    if (!SdlVideo_IsStarted() || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        *width = 0;
        *height = 0;
        return;
    }
    *width = mode.w;
    *height = mode.h;
}

int SdlVideo_GetColourDepth() {
    SDL_DisplayMode mode;
    if (!SdlVideo_IsStarted() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return -1;
    // A four-byte format that SDL counts as 24 bits, such as one with an unused padding byte, is
    // reported as 32.
    if (SDL_BYTESPERPIXEL(mode.format) == 4) return kFullColourDepth;
    return static_cast<int>(SDL_BITSPERPIXEL(mode.format));
}
