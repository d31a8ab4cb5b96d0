/*
 * Keeps the single SDL main window and its system cursors in file-scope globals.
 * PlatformWindow_Create sets the OpenGL attributes first and then makes a hidden window;
 * PlatformWindow_Show reveals it later. Every other call does nothing, or answers zeros or false,
 * while no window exists. The cursor table is filled by PlatformWindow_LoadCursors and emptied by
 * PlatformWindow_Destroy. The desktop-window hook is only stored here and called on request.
 */
#include "platform/window.h"

#include <SDL2/SDL.h>

#include "foundation/console.h"
#include "platform/gl/gl_device.h"
#include "platform/sdl_video.h"

namespace {

constexpr int kGlMajorVersion = 3;
constexpr int kGlMinorVersion = 3;
// One cursor slot per SystemCursor value, indexed by its number.
constexpr int kCursorCount = static_cast<int>(SystemCursor::Count);

SDL_Window* g_window = nullptr;
DesktopWindowHook g_desktopWindowHook = nullptr;
SDL_Cursor* g_cursors[kCursorCount] = {};

// SDL has no up-arrow or help cursor: those show the arrow.
constexpr SDL_SystemCursor kSdlCursors[kCursorCount] = {
    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_CROSSHAIR,
    SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_SIZENESW,  SDL_SYSTEM_CURSOR_SIZENS,
    SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,    SDL_SYSTEM_CURSOR_ARROW,
    SDL_SYSTEM_CURSOR_WAIT,     SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO,
    SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_SIZEALL,
};

// Set before SDL_CreateWindow so that the window is created with these attributes.
void SetOpenGlAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGlMajorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGlMinorVersion);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // An alpha channel lets the window's own back buffer hold the game's
    // screen while it is drawn (the graphics device draws there directly).
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

// Fixed adds no flag: a bordered window that cannot be resized.
Uint32 StyleFlags(WindowStyle style) {
    switch (style) {
        case WindowStyle::Sizeable: return SDL_WINDOW_RESIZABLE;
        case WindowStyle::Borderless: return SDL_WINDOW_BORDERLESS;
        case WindowStyle::Fixed: break;
    }
    return 0;
}

// Each slot is reset to null, so the cursors can be loaded again and a second destroy frees
// nothing twice.
void FreeCursors() {
    for (SDL_Cursor*& cursor : g_cursors) {
        if (cursor != nullptr) SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
}

}  // namespace

SDL_Window* Window_GetSDLWindow() { return g_window; }

bool PlatformWindow_Create(int width, int height, WindowStyle style) {
    // Only one window at a time; the existing window is left untouched.
    if (g_window != nullptr) return false;
    SetOpenGlAttributes();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | StyleFlags(style);
    g_window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (g_window == nullptr) {
        dbg_csol.Output("SDL_CreateWindow failed: %s\n", SDL_GetError());
        return false;
    }
    gl::KeepDriverLoaded();
    // Makes SDL send text input events for typed characters.
    SDL_StartTextInput();
    return true;
}

void PlatformWindow_Destroy() {
    // Cursors are freed before the window they were shown on.
    FreeCursors();
    if (g_window != nullptr) SDL_DestroyWindow(g_window);
    g_window = nullptr;
}

void PlatformWindow_Show() {
    if (g_window != nullptr) SDL_ShowWindow(g_window);
}

void PlatformWindow_SetTitle(const char* utf8) {
    if (g_window != nullptr) SDL_SetWindowTitle(g_window, utf8 != nullptr ? utf8 : "");
}

void PlatformWindow_SetPosition(int x, int y) {
    if (g_window == nullptr) return;
    int top = 0, left = 0;
    // x and y place the frame, so the client area goes right and down by the border sizes; without
    // a frame, both stay 0.
    SDL_GetWindowBordersSize(g_window, &top, &left, nullptr, nullptr);
    SDL_SetWindowPosition(g_window, x + left, y + top);
}

void PlatformWindow_GetOuterRect(int* x, int* y, int* width, int* height) {
    *x = *y = *width = *height = 0;
    if (g_window == nullptr) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    // For example, a 640 x 480 client at (100, 50) with borders of top 30, left 4, bottom 4 and
    // right 4 gives an outer rectangle of 648 x 514 at (96, 20).
    SDL_GetWindowBordersSize(g_window, &top, &left, &bottom, &right);
    SDL_GetWindowPosition(g_window, x, y);
    SDL_GetWindowSize(g_window, width, height);
    *x -= left;
    *y -= top;
    *width += left + right;
    *height += top + bottom;
}

void PlatformWindow_GetClientSize(int* width, int* height) {
    *width = *height = 0;
    if (g_window != nullptr) SDL_GetWindowSize(g_window, width, height);
}

bool PlatformWindow_HasFocus() {
    if (g_window == nullptr) return false;
    if (SdlVideo_IsOffscreen()) return true;
    return (SDL_GetWindowFlags(g_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void PlatformWindow_WarpMouse(int x, int y) {
    if (g_window != nullptr) SDL_WarpMouseInWindow(g_window, x, y);
}

void PlatformWindow_GetGlobalMouse(int* x, int* y) {
    *x = *y = 0;
    // Asked only while SDL's video subsystem is up; otherwise the answer is (0, 0).
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_GetGlobalMouseState(x, y);
}

void PlatformWindow_SetDesktopWindowHook(DesktopWindowHook hook) { g_desktopWindowHook = hook; }

void PlatformWindow_BeforeDesktopWindow() {
    if (g_desktopWindowHook != nullptr) g_desktopWindowHook();
}

void PlatformWindow_LoadCursors() {
    FreeCursors();
    for (int i = 0; i < kCursorCount; ++i) {
        // None has no cursor of its own: SetCursor hides the cursor for it instead.
        if (static_cast<SystemCursor>(i) == SystemCursor::None) continue;
        g_cursors[i] = SDL_CreateSystemCursor(kSdlCursors[i]);
    }
}

void PlatformWindow_SetCursor(SystemCursor cursor) {
    int index = static_cast<int>(cursor);
    // Values outside the table, Count included, are ignored.
    if (index < 0 || index >= kCursorCount) return;
    // When a cursor could not be made or was never loaded, only visibility changes and the current
    // shape stays.
    if (cursor == SystemCursor::None || g_cursors[index] == nullptr) {
        SDL_ShowCursor(cursor == SystemCursor::None ? SDL_DISABLE : SDL_ENABLE);
        return;
    }
    SDL_SetCursor(g_cursors[index]);
    SDL_ShowCursor(SDL_ENABLE);
}
