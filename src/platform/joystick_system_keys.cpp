/*
 * Reads and flips only the Num Lock bit of SDL's modifier state, leaving the other modifiers as
 * they were.
 */
#include "platform/joystick_system_keys.h"

#include <SDL2/SDL.h>

bool SystemKeys_NumLockOn() { return (SDL_GetModState() & KMOD_NUM) != 0; }

void SystemKeys_SetNumLock(bool on) {
    int mod = SDL_GetModState();
    mod = on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM);
    SDL_SetModState(static_cast<SDL_Keymod>(mod));
}
