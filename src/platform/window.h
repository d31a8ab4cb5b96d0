#pragma once
// The main window on SDL2.  The window is created with SDL_WINDOW_OPENGL and
// the OpenGL 3.3 core attributes already set, so that the graphics device can
// make its context on it.
struct SDL_Window;

// The main window, or null before it is created (and in tests that make none).
SDL_Window* Window_GetSDLWindow();
