/*
 * Holds the game window's state in one global record and turns platform window messages into input
 * calls and game actions. Window_Create sizes and shows the window from the game header, and
 * Window_Destroy frees the caption and resets the record. Window_Proc routes key, mouse, focus and
 * quit messages, and each key first passes a hook that can swallow it. Requests for size and full
 * screen are only stored here and set g_DisplayResetRequest; at the next frame the main loop calls
 * Window_ApplyRequestedState before the device reset. The title is the game's caption, followed by
 * score, lives and health once the game sets its own captions, and it is handed to the platform
 * only when it changes.
 */
#include "world/main_window.h"

#include <cstring>
#include <string>
#include <utility>

#include "foundation/console.h"
#include "foundation/file_system.h"
#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "graphics/graphics.h"
#include "graphics/graphics_device.h"
#include "platform/keys.h"
#include "platform/sdl_video.h"
#include "platform/window.h"
#include "resources/game_header.h"
#include "resources/options.h"
#include "services/platform_services.h"
#include "world/command_line.h"
#include "world/input_state.h"
#include "world/main_loop.h"
#include "world/startup.h"

namespace {

// The window is shown and the messages pumped this many times at creation,
// so that it is on the screen and painted before the first frame.
constexpr int kCreationShowPasses = 10;
// This alpha is forced onto the stored colour, so the window colour setter and getter deal only in
// 24-bit RGB.
constexpr uint32_t kOpaqueAlpha = 0xFF000000u;
// CursorForCode maps 0 to the arrow and -1 to no cursor.
constexpr int kCursorNormal = 0;
constexpr int kCursorNone = -1;

struct MainWindow {
    SDL_Window* window = nullptr;
    // HandleFocus sets both flags together. Window_IsActive reads only this one.
    bool active = true;         // keyboard focus
    bool appActive = true;
    bool visible = true;
    // The clamped size the window was made with, replaced by the requested size once it is
    // applied. The getters answer it only while no window exists.
    int clientWidth = 0, clientHeight = 0;
    // The header's window size when the header gives one, else the created client size. Later
    // resizes leave it unchanged.
    int portWidth = 0, portHeight = 0;
    // Zero until the game asks for a size. It is applied at the next display reset.
    int requestedWidth = 0, requestedHeight = 0;
    bool rectangleSetByGame = false;
    bool fullscreen = false;
    char* caption = nullptr;    // memory manager; null until a caption is set
    // Compared against on each refresh, so the platform title is not set again with the same text.
    std::string shownCaption;   // the title last handed to the platform window
    uint32_t colour = kOpaqueAlpha;
    int cursorCode = kCursorNormal;
};
// Window_Destroy assigns a fresh record, which returns every field to its default.
MainWindow g_main;

// Borderless wins when both flags are set. With neither flag the window is fixed.
WindowStyle StyleOf(uint32_t flags) {
    if ((flags & kWindowFlagBorderless) != 0) return WindowStyle::Borderless;
    return (flags & kWindowFlagSizeable) != 0 ? WindowStyle::Sizeable : WindowStyle::Fixed;
}

// A screen dimension of 0 or less counts as unknown and leaves that side alone. For example,
// 2000x900 on a 1920x1080 screen becomes 1920x900.
void ClampToScreen(int* width, int* height) {
    int screenWidth = Display_GetWidth();
    int screenHeight = Display_GetHeight();
    if (screenWidth > 0 && *width > screenWidth) *width = screenWidth;
    if (screenHeight > 0 && *height > screenHeight) *height = screenHeight;
}

void ShowAtCreation() {
    for (int i = 0; i < kCreationShowPasses; ++i) {
        PlatformWindow_Show();
        ProcessMessages();
    }
}

// Alt+F4 ends the game even when the game ignores the close button, and the
// Windows keys do nothing while the game is full screen.  Answers true when
// the key is swallowed.
bool KeyboardHook(const WindowMessage& message) {
    // While the window has no focus (and video is not offscreen), no key is swallowed.
    if (!Window_IsActive()) return false;
    if ((message.key == VK_LWIN || message.key == VK_RWIN) && g_main.fullscreen) return true;
    if (message.key == VK_F4 && (message.modifiers & kModAlt) != 0) {
        // Clearing g_RunFlag ends the main loop directly, without posting a quit message.
        g_RunFlag = false;
        return true;
    }
    return false;
}

// The generic Shift, Ctrl and Alt codes also press their left or right form.
int SidedKey(int key, bool right) {
    // message.extended picks the right-hand key: Ctrl with extended set also presses VK_RCONTROL.
    // Other keys give VK_NONE and press nothing more.
    switch (key) {
        case VK_MENU: return right ? VK_RMENU : VK_LMENU;
        case VK_CONTROL: return right ? VK_RCONTROL : VK_LCONTROL;
        case VK_SHIFT: return right ? VK_RSHIFT : VK_LSHIFT;
        default: return VK_NONE;
    }
}

void HandleKey(const WindowMessage& message, bool down) {
    if (KeyboardHook(message)) return;
    int sided = SidedKey(message.key, message.extended);
    if (down) {
        // On a press the generic code goes before its sided form. On a release both are let go in
        // the same order.
        Window_OnKeyDown(message.key);
        if (sided != VK_NONE) Window_OnKeyDown(sided);
        // Alt+Enter switches between window and full screen when the game allows it.
        bool altEnter = message.key == VK_RETURN && (message.modifiers & kModAlt) != 0 && !message.repeat;
        // Auto-repeats are left out above, so holding the keys toggles once. Here only the flag
        // and the reset request change; the switch itself happens at the next frame's reset.
        if (altEnter && Game_Options().altEnterSwitches) GR_Window_Set_Fullscreen(!g_main.fullscreen);
    } else {
        Window_OnKeyUp(message.key);
        if (sided != VK_NONE) Window_OnKeyUp(sided);
    }
}

void HandleFocus(bool active) {
    g_main.active = active;
    g_main.appActive = active;
}

SystemCursor CursorForCode(int code, bool* known) {
    *known = true;
    // Several codes share one shape; for example, -12 and -21 both give Hand.
    switch (code) {
        case 0: case -2: return SystemCursor::Arrow;
        case -1: case -5: return SystemCursor::None;
        case -3: return SystemCursor::Cross;
        case -4: return SystemCursor::IBeam;
        case -6: return SystemCursor::SizeNESW;
        case -7: return SystemCursor::SizeNS;
        case -8: return SystemCursor::SizeNWSE;
        case -9: return SystemCursor::SizeWE;
        case -10: return SystemCursor::UpArrow;
        case -11: return SystemCursor::Wait;
        case -12: case -21: return SystemCursor::Hand;
        case -19: return SystemCursor::AppStarting;
        case -20: return SystemCursor::Help;
        case -22: return SystemCursor::SizeAll;
        default: break;
    }
    // Every code from -13 to -18 shows the No cursor.
    if (code <= -13 && code >= -18) return SystemCursor::No;
    *known = false;
    return SystemCursor::Arrow;
}

}  // namespace

SDL_Window* Window_Create(int width, int height) {
    const GameHeaderInfo& header = Game_Header();
    // The size is clamped before it is stored, so the recorded client size never exceeds the
    // screen.
    ClampToScreen(&width, &height);
    g_main.clientWidth = width;
    g_main.clientHeight = height;
    // The port keeps the header's size even when the window itself was clamped.
    g_main.portWidth = header.windowWidth > 0 ? header.windowWidth : width;
    g_main.portHeight = header.windowHeight > 0 ? header.windowHeight : height;
    dbg_csol.Output("AdjustWindowRectEx\n");
    dbg_csol.Output("RegisterClassEx\n");
    Platform_SetWindowProcedure(Window_Proc);
    PlatformWindow_SetDesktopWindowHook(Window_LeaveFullScreenForDesktopWindow);
    dbg_csol.Output("CreateWindowEx\n");
    if (!PlatformWindow_Create(width, height, StyleOf(header.windowFlags))) {
        // A failed creation answers null, and the sizes stored above stay in the record.
        return nullptr;
    }
    g_main.window = Window_GetSDLWindow();
    // Set through GR_Window_Set_Caption, so the memory-manager copy and the platform title change
    // together.
    GR_Window_Set_Caption(header.caption);
    ShowAtCreation();
    PlatformWindow_LoadCursors();
    // The header's show-cursor flag chooses between the normal arrow (0) and no cursor (-1).
    GR_Window_Set_Cursor((header.windowFlags & kWindowFlagShowCursor) != 0 ? kCursorNormal : kCursorNone);
    return g_main.window;
}

void Window_Destroy() {
    // The desktop hook is cleared before the platform window is destroyed.
    PlatformWindow_SetDesktopWindowHook(nullptr);
    PlatformWindow_Destroy();
    // The caption is freed before the record is reset, because the reset drops the pointer.
    if (g_main.caption != nullptr) MEM_FREE(g_main.caption);
    g_main = MainWindow();
}

void Window_Proc(const WindowMessage& message) {
    // In debug mode the debugger sees every message before the normal handling.
    if (g_RunSettings.debugMode) Debug_HandleKeys(&message);
    switch (message.kind) {
        case WindowMessageKind::KeyDown: HandleKey(message, true); break;
        case WindowMessageKind::KeyUp: HandleKey(message, false); break;
        case WindowMessageKind::Char: IO_Char(message.character); break;
        case WindowMessageKind::MouseDown: Window_OnMouseDown(message.button); break;
        case WindowMessageKind::MouseUp: Window_OnMouseUp(message.button); break;
        case WindowMessageKind::MouseWheel: Window_OnMouseWheel(message.delta); break;
        case WindowMessageKind::MouseMove: IO_SetLiveMouse(message.x, message.y); break;
        case WindowMessageKind::SetFocus: HandleFocus(true); break;
        case WindowMessageKind::KillFocus: HandleFocus(false); break;
        // Losing activation only raises the OS pause event. The focus flags change only through
        // SetFocus and KillFocus.
        case WindowMessageKind::Deactivate: OS_RaisePauseEvent(); break;
        // Close only posts a quit message; the run stops when that Quit message is pumped.
        case WindowMessageKind::Close: PostQuit(); break;
        case WindowMessageKind::Quit:
            g_RunFlag = false;
            g_QuitReceived = true;
            break;
    }
}

void Window_OnKeyDown(int key) { IO_KeyDown(key); }
void Window_OnKeyUp(int key) { IO_KeyUp(key); }
void Window_OnMouseDown(int button) { IO_MouseDown(button); }
void Window_OnMouseUp(int button) { IO_MouseUp(button); }

bool Window_OnMouseWheel(int delta) {
    // Any positive delta counts as a single wheel-up and any negative one as a single wheel-down,
    // whatever its size. The result says whether an event was raised.
    if (delta > 0) IO_WheelUp();
    if (delta < 0) IO_WheelDown();
    return delta != 0;
}

// Offscreen video counts as active, so the key hook and mouse warps still act without a focused
// window.
bool Window_IsActive() { return g_main.active || SdlVideo_IsOffscreen(); }
bool Window_IsVisible() { return g_main.visible; }

// The device reset that follows places the window: full screen or not,
// the requested client size becoming the game's drawing area, centred
// unless the game has placed the window itself.
void Window_ApplyRequestedState() {
    Graphics::SetFullScreen(g_main.fullscreen);
    // Full screen is always applied. The size is applied, and the client size updated, only when
    // both requested sides are positive.
    if (g_main.requestedWidth > 0 && g_main.requestedHeight > 0) {
        Graphics::SetPendingSize(g_main.requestedWidth, g_main.requestedHeight);
        g_main.clientWidth = g_main.requestedWidth;
        g_main.clientHeight = g_main.requestedHeight;
    }
}

void Window_LeaveFullScreenForDesktopWindow() {
    // Outside full screen nothing happens. In full screen a pending device reset is done at once,
    // and another reset is requested for the next frame.
    if (!Graphics::IsFullScreen()) return;
    Graphics::ResetIfPending();
    g_DisplayResetRequest = true;
}

// ---- Window operations ----------------------------------------------------------

void GR_Window_Set_Caption(const char* text) {
    // The copy is made before the old caption is freed, so passing the current caption's own
    // pointer still works.
    char* copy = File_CopyText(text);
    if (g_main.caption != nullptr) MEM_FREE(g_main.caption);
    g_main.caption = copy;
    // Handed over even when the text is the one shown: a new window takes it here.
    g_main.shownCaption = Window_CaptionText();
    PlatformWindow_SetTitle(g_main.shownCaption.c_str());
}

// Never null: before any caption is set it reads as an empty string.
const char* GR_Window_Get_Caption() { return g_main.caption != nullptr ? g_main.caption : ""; }

namespace {

void AppendPart(std::string* text, const char* caption, double value) {
    // Parts are separated by two spaces, and each value is rounded through int_math::RoundToInt32.
    // For example, caption "Game" with score 5 gives "Game  Score: 5".
    if (!text->empty()) text->append("  ");
    if (caption != nullptr) text->append(caption);
    text->append(std::to_string(int_math::RoundToInt32(value)));
}

}  // namespace

std::string Window_CaptionText() {
    std::string text = GR_Window_Get_Caption();
    // Until the game sets its own captions, the title is the caption alone, whatever the show
    // flags say.
    if (!g_RunValues.captionsSet) return text;
    if (g_RunValues.showScore) AppendPart(&text, g_RunValues.captionScore, g_RunValues.score);
    if (g_RunValues.showLives) AppendPart(&text, g_RunValues.captionLives, g_RunValues.lives);
    if (g_RunValues.showHealth) AppendPart(&text, g_RunValues.captionHealth, g_RunValues.health);
    return text;
}

void Window_RefreshCaption() {
    std::string text = Window_CaptionText();
    // Called once per frame, so the title is set only on frames where the text differs from the
    // last one handed over.
    if (text == g_main.shownCaption) return;
    g_main.shownCaption = std::move(text);
    PlatformWindow_SetTitle(g_main.shownCaption.c_str());
}

const std::string& Window_ShownCaption() { return g_main.shownCaption; }

void GR_Window_Set_Fullscreen(bool on) {
    // Only the wish is recorded; the display changes at the next frame's reset.
    g_main.fullscreen = on;
    g_DisplayResetRequest = true;
}

bool GR_Window_Get_Fullscreen() { return g_main.fullscreen; }

void GR_Window_Center() {
    int x, y, width, height;
    // Centres the outer rectangle, borders included, on the display. The move takes effect at
    // once, with no reset.
    PlatformWindow_GetOuterRect(&x, &y, &width, &height);
    PlatformWindow_SetPosition((Display_GetWidth() - width) / 2, (Display_GetHeight() - height) / 2);
}

// A window the game has placed stays where it was put when the next reset
// resizes it.
void GR_Window_Set_Position(int x, int y) {
    PlatformWindow_SetPosition(x, y);
    Graphics::SetKeepWindowPosition(true);
}

// The size becomes the drawing area's at the next reset: like the size the
// window is made with, it is cut to the screen.
void GR_Window_Set_Size(int width, int height) {
    ClampToScreen(&width, &height);
    // The size is stored now and takes effect when Window_ApplyRequestedState runs before the next
    // reset.
    g_main.requestedWidth = width;
    g_main.requestedHeight = height;
    g_DisplayResetRequest = true;
}

void GR_Window_Set_Rectangle(int x, int y, int width, int height) {
    // Setting the position first also keeps the window in place across the resize the reset makes.
    GR_Window_Set_Position(x, y);
    GR_Window_Set_Size(width, height);
    g_main.rectangleSetByGame = true;
}

int GR_Window_Get_X() {
    int x, y, width, height;
    // The outer rectangle is read from the platform on each call; nothing is cached.
    PlatformWindow_GetOuterRect(&x, &y, &width, &height);
    return x;
}

int GR_Window_Get_Y() {
    int x, y, width, height;
    PlatformWindow_GetOuterRect(&x, &y, &width, &height);
    return y;
}

// The client size now: the player may have resized the window or switched to
// full screen since it was made, and the mouse mapping must follow.
int GR_Window_Get_Width() {
    int width = 0, height = 0;
    PlatformWindow_GetClientSize(&width, &height);
    // Before a window exists, the stored size answers instead.
    return g_main.window != nullptr ? width : g_main.clientWidth;
}

int GR_Window_Get_Height() {
    int width = 0, height = 0;
    PlatformWindow_GetClientSize(&width, &height);
    return g_main.window != nullptr ? height : g_main.clientHeight;
}
int GR_Get_Port_Width() { return g_main.portWidth; }
int GR_Get_Port_Height() { return g_main.portHeight; }

// Only the low 24 bits are kept, with opaque alpha added: 0x12345678 is stored as 0xFF345678 and
// reads back as 0x345678.
void GR_Window_Set_Color(uint32_t colour) { g_main.colour = (colour & 0xFFFFFFu) | kOpaqueAlpha; }
uint32_t GR_Window_Get_Color() { return g_main.colour & 0xFFFFFFu; }

void GR_Window_Set_Cursor(int code) {
    // The code is stored even when it is unknown, so the getter answers what the game asked for.
    g_main.cursorCode = code;
    bool known = false;
    SystemCursor cursor = CursorForCode(code, &known);
    if (known) PlatformWindow_SetCursor(cursor);
}

int GR_Window_Get_Cursor() { return g_main.cursorCode; }
// The position comes from the input state for device 0, not from the platform.
int GR_Window_Mouse_Get_X() { return IO_DeviceMouseX(0); }
int GR_Window_Mouse_Get_Y() { return IO_DeviceMouseY(0); }

void GR_Window_Mouse_Set(int x, int y) {
    // A warp request while the window is inactive is dropped.
    if (Window_IsActive()) PlatformWindow_WarpMouse(x, y);
}

void GR_Window_Get_Requested_Size(int* width, int* height) {
    *width = g_main.requestedWidth;
    *height = g_main.requestedHeight;
}

// Becomes true once the game calls GR_Window_Set_Rectangle. Only Window_Destroy's reset clears it.
bool GR_Window_Rectangle_Set_By_Game() { return g_main.rectangleSetByGame; }
