#include "services/dialog_overlay.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "foundation/memory_manager.h"
#include "graphics/graphics.h"
#include "graphics/tpage_draw.h"
#include "platform/message_pump.h"
#include "platform/sdl_video.h"
#include "platform/window.h"
#include "services/dialog_panel.h"

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// The modal loop looks for the player's input this often.
constexpr auto kModalPoll = std::chrono::milliseconds(15);
constexpr int kMouseLeft = 1;
constexpr int kVkControl = 17;
constexpr int kVkEscape = 27;

std::unique_ptr<DialogPanel> g_async;
int32_t g_asyncId = -1;
OverlayPanel* g_modal = nullptr;  // the modal panel on screen (its caller owns it)
// A UTF-16 high surrogate waiting for its low half.
uint16_t g_highSurrogate = 0;
bool g_ctrlDown = false;
bool g_closedByKey = false;
// While a picture is shown: what ends it early, and whether that happened.
struct PictureState {
    bool active = false;
    bool stopKey = false;
    bool stopMouse = false;
    bool stopped = false;
};
PictureState g_picture;

// A screen size given by a test in place of a window's.
int g_testWidth = 0;
int g_testHeight = 0;

OverlayPanel* Focused() { return g_modal != nullptr ? g_modal : g_async.get(); }

void ScreenSize(int* width, int* height) {
    *width = g_testWidth;
    *height = g_testHeight;
    if (g_testWidth <= 0) Graphics::GetScreenSize(width, height);
}

// Where a panel sits: centred on the game's screen.
void PanelOrigin(const OverlayPanel& panel, int* x, int* y) {
    int width = 0, height = 0;
    ScreenSize(&width, &height);
    *x = (width - panel.Width()) / 2;
    *y = (height - panel.Height()) / 2;
}

// A click in window coordinates, in the game screen's.
void ToScreen(int* x, int* y) {
    int screenWidth = 0, screenHeight = 0, windowWidth = 0, windowHeight = 0;
    ScreenSize(&screenWidth, &screenHeight);
    GR_Get_Window_Size(&windowWidth, &windowHeight);
    if (windowWidth > 0 && windowHeight > 0) {
        *x = *x * screenWidth / windowWidth;
        *y = *y * screenHeight / windowHeight;
    }
}

// An asynchronous dialog that closed hands its answer to the queue.
void AfterInput() {
    if (g_async != nullptr && g_async->Closed()) {
        DialogAnswer answer = g_async->Answer();
        int32_t id = g_asyncId;
        g_async.reset();
        g_asyncId = -1;
        Dialog_Complete(id, answer);
        Dialog_WipeAnswer(&answer);
    }
}

uint32_t CodePoint(uint16_t unit, bool* complete) {
    *complete = true;
    if (unit >= 0xD800 && unit < 0xDC00) {
        g_highSurrogate = unit;
        *complete = false;
        return 0;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
        uint16_t high = g_highSurrogate;
        g_highSurrogate = 0;
        if (high == 0) {
            *complete = false;
            return 0;
        }
        return 0x10000u + ((static_cast<uint32_t>(high) - 0xD800u) << 10) + (unit - 0xDC00u);
    }
    return unit;
}

// Keys and typed characters go to the dialog with the focus; clicks on it
// too.  Key releases pass, so keys held when the dialog opened come up in
// the game.
bool Filter(const WindowMessage& message) {
    // The key that closed a dialog (Enter, Escape) brings its own control
    // character right after it: that belongs to the dialog too.
    bool closingCharacter = g_closedByKey && message.kind == WindowMessageKind::Char && message.character < 0x20;
    g_closedByKey = false;
    if (closingCharacter) return true;
    if (g_picture.active) {
        bool key = message.kind == WindowMessageKind::KeyDown || message.kind == WindowMessageKind::Char;
        bool click = message.kind == WindowMessageKind::MouseDown;
        if ((key && g_picture.stopKey) || (click && g_picture.stopMouse)) g_picture.stopped = true;
        return key || click || message.kind == WindowMessageKind::MouseUp;
    }
    OverlayPanel* panel = Focused();
    if (panel == nullptr) return false;
    switch (message.kind) {
        case WindowMessageKind::KeyDown:
            if (message.key == kVkControl) g_ctrlDown = true;
            g_closedByKey =
                panel->Key(message.key, (message.modifiers & kModShift) != 0, (message.modifiers & kModCtrl) != 0);
            AfterInput();
            return true;
        case WindowMessageKind::KeyUp:
            if (message.key == kVkControl) g_ctrlDown = false;
            return false;
        case WindowMessageKind::Char: {
            bool complete = false;
            uint32_t point = CodePoint(message.character, &complete);
            if (complete && !g_ctrlDown) panel->Character(point);
            AfterInput();
            return true;
        }
        case WindowMessageKind::MouseDown:
        case WindowMessageKind::MouseUp: {
            int x = message.x, y = message.y;
            ToScreen(&x, &y);
            int left = 0, top = 0;
            PanelOrigin(*panel, &left, &top);
            bool inside = x >= left && y >= top && x < left + panel->Width() && y < top + panel->Height();
            if (inside && message.kind == WindowMessageKind::MouseDown && message.button == kMouseLeft) {
                panel->Click(x - left, y - top);
                AfterInput();
            }
            // A modal dialog keeps the game from every click.
            return inside || g_modal != nullptr;
        }
        default: return false;
    }
}

void InstallFilter() { Platform_SetMessageFilter(Filter); }

// Draws width x height pixels into the rectangle at (x, y) of the given size.
void DrawPixels(const uint32_t* pixels, int width, int height, int x, int y, int drawnWidth, int drawnHeight,
                bool blend) {
    int id = GR_Texture_Create_From_Pixels(pixels, width * height * 4, width, height);
    if (id < 0) return;
    float x1 = static_cast<float>(x), y1 = static_cast<float>(y);
    float x2 = x1 + static_cast<float>(drawnWidth), y2 = y1 + static_cast<float>(drawnHeight);
    Overlay_BeginDraw();
    if (!blend) Graphics::SetRenderState(Graphics::kStateAlphaBlend, 0);
    GR_Texture_Draw_Quad(GR_Texture_Get_Device(id), x1, y1, x2, y1, x2, y2, x1, y2, 0.0f, 0.0f,
                         GR_Texture_Get_Width(id), GR_Texture_Get_Height(id), kOpaqueWhite, kOpaqueWhite,
                         kOpaqueWhite, kOpaqueWhite);
    Graphics::Flush();
    Overlay_EndDraw();
    GR_Texture_Free(id);
}

void DrawPanel(const OverlayPanel& panel) {
    TextCanvas canvas(panel.Width(), panel.Height(), 0);
    panel.Paint(&canvas);
    int x = 0, y = 0;
    PanelOrigin(panel, &x, &y);
    DrawPixels(canvas.Pixels().data(), canvas.Width(), canvas.Height(), x, y, canvas.Width(), canvas.Height(), true);
}

// The game's picture under a modal panel, put back when the panel goes.
struct SavedArea {
    int x = 0, y = 0, width = 0, height = 0;
    uint32_t* pixels = nullptr;
};

SavedArea SaveUnder(int x, int y, int width, int height) {
    SavedArea area{x, y, width, height, nullptr};
    int screenWidth = 0, screenHeight = 0;
    ScreenSize(&screenWidth, &screenHeight);
    if (area.x < 0 || area.y < 0 || area.x + area.width > screenWidth || area.y + area.height > screenHeight) {
        return SavedArea{};
    }
    area.pixels = Graphics::ReadScreenPixels(screenWidth, screenHeight, area.x, area.y, area.width, area.height);
    return area;
}

void Restore(SavedArea* area) {
    if (area->pixels == nullptr) return;
    DrawPixels(area->pixels, area->width, area->height, area->x, area->y, area->width, area->height, false);
    MemoryManager::Free(area->pixels);
    area->pixels = nullptr;
}

// Shows the frame with the panels on it and opens the next one, so the
// step that opened the modal dialog goes on drawing into an open frame.
void PresentModalFrame() {
    if (GR_Surface_Get_Target() != -1) return;
    DialogOverlay_Draw();
    GR_D3D_Finish_Frame(true);
    GR_D3D_Start_Frame();
}

}  // namespace

bool DialogOverlay_Available() {
    if (g_testWidth > 0 && g_testHeight > 0) return true;
    return SdlVideo_IsStarted() && !SdlVideo_IsOffscreen() && Window_GetSDLWindow() != nullptr &&
           Text_FontAvailable();
}

bool DialogOverlay_OpenAsync(const DialogView& view) {
    if (!DialogOverlay_Available()) return false;
    int width = 0, height = 0;
    ScreenSize(&width, &height);
    if (width <= 0 || height <= 0) return false;
    g_async = std::make_unique<DialogPanel>(view, width);
    g_asyncId = view.id;
    InstallFilter();
    return true;
}

void DialogOverlay_CloseAsync() {
    g_async.reset();
    g_asyncId = -1;
}

bool DialogOverlay_RunModalPanel(OverlayPanel* panel) {
    if (!DialogOverlay_Available() || g_modal != nullptr || g_picture.active) return false;
    g_modal = panel;
    InstallFilter();
    bool frameOpen = GR_D3D_Start_Frame();  // false when the step's frame is open already
    int x = 0, y = 0;
    PanelOrigin(*panel, &x, &y);
    SavedArea saved = SaveUnder(x, y, panel->Width(), panel->Height());
    while (!panel->Closed()) {
        if (!Platform_ProcessMessages()) {
            // The program is ending: the panel is cancelled and the quit
            // message goes back for the main loop to see.
            Platform_PostQuit();
            panel->Key(kVkEscape, false, false);
            break;
        }
        PresentModalFrame();
        std::this_thread::sleep_for(kModalPoll);
    }
    g_modal = nullptr;
    Restore(&saved);
    if (frameOpen) GR_D3D_Finish_Frame(false);
    return true;
}

bool DialogOverlay_RunModal(const DialogView& view, DialogAnswer* answer) {
    if (!DialogOverlay_Available()) return false;
    int width = 0, height = 0;
    ScreenSize(&width, &height);
    if (width <= 0 || height <= 0) return false;
    DialogPanel panel(view, width);
    if (!DialogOverlay_RunModalPanel(&panel)) return false;
    *answer = panel.Answer();
    return true;
}

void DialogOverlay_Draw() {
    if (g_async != nullptr) DrawPanel(*g_async);
    if (g_modal != nullptr) DrawPanel(*g_modal);
}

bool DialogOverlay_ShowPicture(const uint32_t* pixels, int width, int height, int delayMs, bool stopKey,
                               bool stopMouse) {
    if (!DialogOverlay_Available() || g_picture.active || width <= 0 || height <= 0) return false;
    int screenWidth = 0, screenHeight = 0;
    ScreenSize(&screenWidth, &screenHeight);
    if (screenWidth <= 0 || screenHeight <= 0) return false;
    double scale = std::min({1.0, double(screenWidth) / width, double(screenHeight) / height});
    int drawnWidth = std::max(1, static_cast<int>(width * scale));
    int drawnHeight = std::max(1, static_cast<int>(height * scale));
    int x = (screenWidth - drawnWidth) / 2, y = (screenHeight - drawnHeight) / 2;
    g_picture = PictureState{true, stopKey, stopMouse, false};
    InstallFilter();
    bool frameOpen = GR_D3D_Start_Frame();
    SavedArea saved = SaveUnder(x, y, drawnWidth, drawnHeight);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(delayMs, 0));
    while (!g_picture.stopped && std::chrono::steady_clock::now() < end) {
        if (!Platform_ProcessMessages()) {
            Platform_PostQuit();
            break;
        }
        if (GR_Surface_Get_Target() == -1) {
            DrawPixels(pixels, width, height, x, y, drawnWidth, drawnHeight, false);
            GR_D3D_Finish_Frame(true);
            GR_D3D_Start_Frame();
        }
        std::this_thread::sleep_for(kModalPoll);
    }
    g_picture = PictureState{};
    Restore(&saved);
    if (frameOpen) GR_D3D_Finish_Frame(false);
    return true;
}

void DialogOverlay_SetAvailableForTest(int screenWidth, int screenHeight) {
    g_testWidth = screenWidth;
    g_testHeight = screenHeight;
}
