/*
 * Keeps at most one SDL virtual joystick. Attach first detaches any earlier one, starts the
 * joystick subsystem, then attaches and opens the device. The setters feed values through the
 * opened handle until Detach.
 */
#include "platform/joystick_synthetic.h"

#include <SDL2/SDL.h>

namespace {

// The attached virtual device and the handle that feeds it values.  Valid
// only while SDL's joystick subsystem runs: SDL_Quit frees both.
struct VirtualJoystick {
    // -1 and a null handle mean none is attached.
    int deviceIndex = -1;
    SDL_Joystick* handle = nullptr;
};
VirtualJoystick g_virtual;

// A handle kept after SDL_Quit points to freed memory, so the subsystem is checked as well.
bool Attached() { return g_virtual.handle != nullptr && SDL_WasInit(SDL_INIT_JOYSTICK) != 0; }

}  // namespace

bool SyntheticJoystick_Attach(int axes, int buttons, int hats) {
    SyntheticJoystick_Detach();
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
    if (index < 0) return false;
    g_virtual.deviceIndex = index;
    g_virtual.handle = SDL_JoystickOpen(index);
    return g_virtual.handle != nullptr;
}

void SyntheticJoystick_Detach() {
    if (Attached()) {
        SDL_JoystickClose(g_virtual.handle);
        SDL_JoystickDetachVirtual(g_virtual.deviceIndex);
        SDL_JoystickUpdate();
    }
    // Forgets the device even when the subsystem has stopped, since SDL has freed it by then.
    g_virtual = VirtualJoystick();
}

bool SyntheticJoystick_SetAxis(int axis, int16_t value) {
    return Attached() && SDL_JoystickSetVirtualAxis(g_virtual.handle, axis, value) == 0;
}

bool SyntheticJoystick_SetButton(int button, bool down) {
    return Attached() && SDL_JoystickSetVirtualButton(g_virtual.handle, button, down ? 1 : 0) == 0;
}

bool SyntheticJoystick_SetHat(int hat, uint8_t bits) {
    return Attached() && SDL_JoystickSetVirtualHat(g_virtual.handle, hat, bits) == 0;
}
