// The main window's id on the X server.  Apart from window.cpp: SDL's
// window-manager header brings in Xlib, whose macros (None, Status, ...)
// clash with names there.
#include "platform/window.h"

// Last, for the same reason.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

uint32_t PlatformWindow_SystemId() {
    SDL_Window* window = Window_GetSDLWindow();
    if (window == nullptr) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<uint32_t>(info.info.x11.window);
}
