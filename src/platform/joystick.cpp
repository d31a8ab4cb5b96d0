#include "platform/joystick.h"

#include <SDL2/SDL.h>
#include <cstring>

namespace {

// SDL's axis values are signed, -32768..32767 with the rest at 0; the
// platform's positions start at 0.  SDL's 0 becomes 32767, which games read
// as exactly 0 (position / 32767 - 1): a stick at rest must not drift.  The
// ends read -1 and 1 exactly, SDL's extra -32768 being clamped to 0.
constexpr int32_t kSdlAxisRest = 32767;

struct HatDirection {
    Uint8 bits;
    int32_t hundredths;
};
// SDL's hat positions as degrees clockwise from up, in hundredths.
constexpr HatDirection kHatDirections[] = {
    {SDL_HAT_UP, 0},         {SDL_HAT_RIGHTUP, 4500},  {SDL_HAT_RIGHT, 9000},  {SDL_HAT_RIGHTDOWN, 13500},
    {SDL_HAT_DOWN, 18000},   {SDL_HAT_LEFTDOWN, 22500}, {SDL_HAT_LEFT, 27000}, {SDL_HAT_LEFTUP, 31500},
};

// Open devices by joystick number.  Only valid while started is true:
// stopping SDL (SDL_Quit) frees them behind our back.
struct JoystickSlots {
    bool started = false;
    SDL_Joystick* device[kJoystickCount] = {};
};
JoystickSlots g_slots;

bool ValidNumber(int number) { return number >= 0 && number < kJoystickCount; }

// Starts the subsystem when it is not running; a restart forgets the devices
// that the earlier run opened (they are gone with it).
bool EnsureStarted() {
    if (SDL_WasInit(SDL_INIT_JOYSTICK) != 0 && g_slots.started) return true;
    g_slots = JoystickSlots();
    // Joysticks are read whether or not the window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    g_slots.started = true;
    return true;
}

// The open, attached device of a joystick number with fresh readings, or null.
SDL_Joystick* Acquire(int number) {
    if (!ValidNumber(number) || !EnsureStarted()) return nullptr;
    SDL_JoystickUpdate();
    SDL_Joystick*& device = g_slots.device[number];
    if (device != nullptr && SDL_JoystickGetAttached(device)) return device;
    if (device != nullptr) SDL_JoystickClose(device);
    device = number < SDL_NumJoysticks() ? SDL_JoystickOpen(number) : nullptr;
    if (device != nullptr) SDL_JoystickUpdate();
    return device;
}

int32_t PovOfHat(Uint8 bits) {
    for (const HatDirection& direction : kHatDirections) {
        if (direction.bits == bits) return direction.hundredths;
    }
    return kJoystickPovCentred;
}

uint32_t AxisCapabilities(int axes) {
    constexpr JoystickCapability kExtraAxes[] = {kJoystickHasZ, kJoystickHasR, kJoystickHasU, kJoystickHasV};
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        if (axes > 2 + i) bits |= kExtraAxes[i];
    }
    return bits;
}

}  // namespace

bool Joystick_Exists(int number) { return Acquire(number) != nullptr; }

bool Joystick_Name(int number, char* text, size_t size) {
    if (size > 0) text[0] = '\0';
    SDL_Joystick* device = Acquire(number);
    if (device == nullptr) return false;
    const char* name = SDL_JoystickName(device);
    if (name != nullptr && size > 0) SDL_strlcpy(text, name, size);
    return true;
}

int Joystick_AxisCount(int number) {
    SDL_Joystick* device = Acquire(number);
    return device != nullptr ? SDL_max(SDL_JoystickNumAxes(device), 0) : 0;
}

int Joystick_ButtonCount(int number) {
    SDL_Joystick* device = Acquire(number);
    return device != nullptr ? SDL_max(SDL_JoystickNumButtons(device), 0) : 0;
}

uint32_t Joystick_Capabilities(int number) {
    SDL_Joystick* device = Acquire(number);
    if (device == nullptr) return 0;
    uint32_t bits = AxisCapabilities(SDL_JoystickNumAxes(device));
    if (SDL_JoystickNumHats(device) > 0) bits |= kJoystickHasPov | kJoystickPov4Dir;
    return bits;
}

bool Joystick_ReadAxis(int number, JoystickAxis axis, int32_t* position) {
    SDL_Joystick* device = Acquire(number);
    int index = static_cast<int>(axis);
    if (device == nullptr || index >= SDL_JoystickNumAxes(device)) return false;
    *position = SDL_max(SDL_JoystickGetAxis(device, index) + kSdlAxisRest, 0);
    return true;
}

bool Joystick_ReadButtons(int number, uint32_t* buttons) {
    SDL_Joystick* device = Acquire(number);
    if (device == nullptr) return false;
    int count = SDL_min(SDL_JoystickNumButtons(device), kJoystickButtonBits);
    uint32_t word = 0;
    for (int i = 0; i < count; ++i) {
        if (SDL_JoystickGetButton(device, i) != 0) word |= 1u << i;
    }
    *buttons = word;
    return true;
}

bool Joystick_ReadPov(int number, int32_t* hundredths) {
    SDL_Joystick* device = Acquire(number);
    if (device == nullptr) return false;
    *hundredths = SDL_JoystickNumHats(device) > 0 ? PovOfHat(SDL_JoystickGetHat(device, 0)) : kJoystickPovCentred;
    return true;
}

void Joystick_Shutdown() {
    if (!g_slots.started) return;
    if (SDL_WasInit(SDL_INIT_JOYSTICK) != 0) {
        for (SDL_Joystick* device : g_slots.device) {
            if (device != nullptr) SDL_JoystickClose(device);
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    g_slots = JoystickSlots();
}
