#pragma once
// The game's one top-level window: creation, the window procedure that feeds
// the live input state, and the window operations behind the window_*
// built-ins.  The SDL side lives in platform/window.h; this is what the game
// sees of it.
#include <cstdint>
#include <string>

#include "platform/message_pump.h"

struct SDL_Window;

// Window flag bits of the game header.
constexpr uint32_t kWindowFlagBorderless = 1u << 0;
constexpr uint32_t kWindowFlagShowCursor = 1u << 5;
constexpr uint32_t kWindowFlagSizeable = 1u << 6;

// Creates, captions and shows the main window with a client area of
// width x height (cut to the screen), and installs Window_Proc as the pump's
// window procedure.  Null when no window can be made.
SDL_Window* Window_Create(int width, int height);
// Destroys the main window (shutdown).
void Window_Destroy();

void Window_Proc(const WindowMessage& message);
void Window_OnKeyDown(int key);
void Window_OnKeyUp(int key);
void Window_OnMouseDown(int button);
void Window_OnMouseUp(int button);
// Answers whether the message was handled (a wheel turned at all).
bool Window_OnMouseWheel(int delta);

// Focus flags: the window has the keyboard focus / the application is active
// / the window is visible.  A window of the offscreen driver counts as
// active, so headless runs are never frozen as "lost focus".
bool Window_IsActive();
bool Window_IsVisible();
// Applies the size and full-screen state requested since the last display
// reset (the frame calls it with the device reset).
void Window_ApplyRequestedState();
// Before a message box or file chooser of the desktop opens: a full-screen
// display is left (it would hide the box), and the next frame goes back to
// full screen, which the game never asked to leave.  Window_Create installs
// it as the platform's desktop-window hook.
void Window_LeaveFullScreenForDesktopWindow();

// ---- Window operations --------------------------------------------------------
// The caption the game set (the game header's, or window_set_caption's);
// what window_get_caption answers.
void GR_Window_Set_Caption(const char* text);
const char* GR_Window_Get_Caption();
// The text the window shows: the caption, followed, once the game has set
// its own captions, by each of score, lives and health that it shows, as its
// caption text and the value ("Score: 10"), two spaces apart.
std::string Window_CaptionText();
// Hands the window the caption text when it has changed (the frame calls it
// after every step, so the score shown follows the game).
void Window_RefreshCaption();
// The text last handed to the window (what its title bar shows).
const std::string& Window_ShownCaption();
void GR_Window_Set_Fullscreen(bool on);
bool GR_Window_Get_Fullscreen();
void GR_Window_Center();
void GR_Window_Set_Position(int x, int y);
void GR_Window_Set_Size(int width, int height);
void GR_Window_Set_Rectangle(int x, int y, int width, int height);
int GR_Window_Get_X();
int GR_Window_Get_Y();
int GR_Window_Get_Width();
int GR_Window_Get_Height();
int GR_Get_Port_Width();
int GR_Get_Port_Height();
void GR_Window_Set_Color(uint32_t colour);
uint32_t GR_Window_Get_Color();
void GR_Window_Set_Cursor(int code);
int GR_Window_Get_Cursor();
int GR_Window_Mouse_Get_X();
int GR_Window_Mouse_Get_Y();
void GR_Window_Mouse_Set(int x, int y);
// The size the game asked for with GR_Window_Set_Size (0 x 0 when none) and
// whether GR_Window_Set_Rectangle placed the window.
void GR_Window_Get_Requested_Size(int* width, int* height);
bool GR_Window_Rectangle_Set_By_Game();
