#include "platform/window.h"

// Until the window layer lands there is no main window.
SDL_Window* Window_GetSDLWindow() { return nullptr; }
