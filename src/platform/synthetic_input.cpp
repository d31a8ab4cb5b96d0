/*
 * Builds SDL events by hand and pushes them onto SDL's queue, addressed to the main window's id.
 * Every builder goes through Push, which refuses when the events subsystem has not been
 * initialised.
 */
#include "platform/synthetic_input.h"

#include <SDL2/SDL.h>
#include <cstring>

#include "platform/window.h"

namespace {

Uint32 WindowId() {
    SDL_Window* window = Window_GetSDLWindow();
    // With no window the events carry id 0.
    return window != nullptr ? SDL_GetWindowID(window) : 0;
}

bool Push(SDL_Event& event) {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    // SDL_PushEvent returns 1 when it queued the event and 0 when a filter dropped it, so only 1
    // counts as success.
    return SDL_PushEvent(&event) == 1;
}

bool PushWindowEvent(Uint8 kind) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId();
    event.window.event = kind;
    return Push(event);
}

}  // namespace

bool SyntheticInput_Key(SDL_Scancode scancode, SDL_Keycode sym, bool down, Uint16 mod, bool repeat) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = WindowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return Push(event);
}

bool SyntheticInput_Text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = WindowId();
    // The event was zeroed, so its last byte stays the terminator, and longer text is cut to fit.
    strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return Push(event);
}

bool SyntheticInput_MouseButton(Uint8 button, bool down, int x, int y) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = WindowId();
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Each press is reported as a single click, never a double.
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    return Push(event);
}

bool SyntheticInput_MouseMove(int x, int y) {
    SDL_Event event{};
    // The fields in order are type, timestamp, window id, which, button state, x, y, xrel and
    // yrel, so no buttons are held and the relative motion is zero.
    event.motion = {SDL_MOUSEMOTION, 0, WindowId(), 0, 0, x, y, 0, 0};
    return Push(event);
}

bool SyntheticInput_Wheel(int notches) {
    SDL_Event event{};
    event.wheel.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = WindowId();
    // Positive notches scroll away from the user, as SDL counts them.
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return Push(event);
}

bool SyntheticInput_Focus(bool gained) {
    return PushWindowEvent(gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

bool SyntheticInput_Close() { return PushWindowEvent(SDL_WINDOWEVENT_CLOSE); }

bool SyntheticInput_Quit() {
    SDL_Event event{};
    // SDL_QUIT carries no window id, because it ends the whole program rather than one window.
    event.type = SDL_QUIT;
    return Push(event);
}
