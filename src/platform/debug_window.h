#pragma once
// The debug window's platform part: a second top-level SDL window with its
// own OpenGL context that draws Dear ImGui.  Its events come through the
// program's one message pump (Platform_SetSecondWindowHandler); drawing a
// frame leaves the game's context current again.
#include <cstdint>

// Opens the window (hidden windows are not made: it shows at once).  False
// when it cannot be made (no display, no OpenGL 3.3).
bool DebugWindow_Open(const char* title, int width, int height);
void DebugWindow_Close();
bool DebugWindow_IsOpen();
// Starts an ImGui frame in the window's context; false when not open.
bool DebugWindow_BeginFrame();
// Draws the frame, shows it and makes the game's context current again.
void DebugWindow_EndFrame();
// The user asked to close the window since the last call (cleared by it).
bool DebugWindow_TakeCloseRequest();
// The same without clearing it.
bool DebugWindow_CloseRequested();
void DebugWindow_Show(bool show);
// The window's placement on the desktop.
void DebugWindow_GetRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
void DebugWindow_SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
