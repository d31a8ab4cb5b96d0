#pragma once
// The main window on SDL2.  The window is created with SDL_WINDOW_OPENGL and
// the OpenGL 3.3 core attributes already set, so that the graphics device can
// make its context on it.
#include <cstdint>

struct SDL_Window;

// The main window, or null before it is created (and in tests that make none).
SDL_Window* Window_GetSDLWindow();

// How the main window looks.
enum class WindowStyle {
    Fixed,      // caption, system menu, minimise box; the size is the game's
    Sizeable,   // caption, frame, minimise and maximise boxes
    Borderless  // no frame at all
};

// Creates the main window with a client area of width x height centred on
// the screen, hidden until PlatformWindow_Show.  Answers false (with SDL's
// reason in the log) when no window can be made.  A second call while a
// window exists answers false.
bool PlatformWindow_Create(int width, int height, WindowStyle style);
void PlatformWindow_Destroy();

void PlatformWindow_Show();
void PlatformWindow_SetTitle(const char* utf8);
void PlatformWindow_SetPosition(int x, int y);
// The outer rectangle (frame included) and the client size; zeros without a window.
void PlatformWindow_GetOuterRect(int* x, int* y, int* width, int* height);
void PlatformWindow_GetClientSize(int* width, int* height);
// Whether the window has the keyboard focus.  A window of the offscreen
// driver never gets it, so there it always counts as focused.
bool PlatformWindow_HasFocus();
// The main window's id on the X server (what window_handle answers), cut
// to 32 bits as X ids are; 0 without a window or on a display system
// without such ids (Wayland, the offscreen driver).
uint32_t PlatformWindow_SystemId();
// Moves the system cursor to a client position.
void PlatformWindow_WarpMouse(int x, int y);
// The cursor's position on the screen.
void PlatformWindow_GetGlobalMouse(int* x, int* y);

// What runs before a window of the desktop (a message box, a file chooser)
// opens over the game: the graphics leave full screen there, or the window
// would hide it.  Null for none.
using DesktopWindowHook = void (*)();
void PlatformWindow_SetDesktopWindowHook(DesktopWindowHook hook);
// Message boxes and file choosers call it before they show (or, headless,
// before they answer on the console).
void PlatformWindow_BeforeDesktopWindow();

// The system cursors the game can choose, in the order of the game's table.
enum class SystemCursor {
    Arrow, None, Cross, IBeam, SizeNESW, SizeNS, SizeNWSE, SizeWE,
    UpArrow, Wait, Hand, No, AppStarting, Help, SizeAll, Count
};
// Loads the cursor table (after the window exists); freed with the window.
void PlatformWindow_LoadCursors();
void PlatformWindow_SetCursor(SystemCursor cursor);
