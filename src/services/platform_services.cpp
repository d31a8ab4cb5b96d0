// The product's platform services on this system: the pause event of the
// window, the per-step tick of the achievement queue, the in-app purchase
// event queue and the GUI size.  The services that only other platforms
// offer answer fixed values in the built-ins.
#include "services/platform_services.h"

#include "foundation/console.h"
#include "foundation/ds_queue.h"
#include "graphics/graphics_device.h"
#include "graphics/profiler.h"
#include "resources/event_table.h"
#include "services/achievement_queue.h"
#include "services/platform_state.h"
#include "world/input_state.h"
#include "world/main_loop.h"
#include "world/room.h"
#include "world/step.h"

namespace {

// The Other event that announces in-app purchase results.
constexpr int32_t kIAPEvent = 66;

struct ServiceState {
    bool pauseRaised = false;
    bool paused = false;
    int32_t guiWidth = -1;
    int32_t guiHeight = -1;
    int32_t iapQueue = -1;
    bool iapPending = false;
};

ServiceState g_services;

void UpdatePauseEvent() {
    if (g_services.pauseRaised) {
        dbg_csol.Output("Pause event has been registered for this frame\n");
        g_services.paused = true;
        g_services.pauseRaised = false;
    } else if (g_services.paused) {
        dbg_csol.Output("Pause event has been unregistered\n");
        g_services.paused = false;
    }
}

// The overlay's pointer: the window-mouse position scaled by the room's
// size (its first view's port when it shows views) over the game screen's,
// and whether the left button was released this step.
bool OverlayPointer(int* x, int* y) {
    constexpr int kLeftButton = 1;
    constexpr int kNoRoomWidth = 640, kNoRoomHeight = 480;
    int screenWidth = 0, screenHeight = 0;
    Graphics::GetScreenSize(&screenWidth, &screenHeight);
    if (screenWidth <= 0 || screenHeight <= 0) return false;
    int width = kNoRoomWidth, height = kNoRoomHeight;
    if (g_RunRoom != nullptr) {
        const RoomView& view = g_RunRoom->views[0];
        bool port = g_RunRoom->viewsEnabled && view.visible;
        width = port ? view.wport : g_RunRoom->width;
        height = port ? view.hport : g_RunRoom->height;
    }
    *x = static_cast<int>(static_cast<int64_t>(IO_DeviceMouseX(0)) * width / screenWidth);
    *y = static_cast<int>(static_cast<int64_t>(IO_DeviceMouseY(0)) * height / screenHeight);
    return IO_MouseReleased(kLeftButton, 0);
}

}  // namespace

void PlatformServices_Init() {
    Overlay_SetPointerSource(OverlayPointer);
    AchievementCache_Reset();
    AchievementCache_Load();
    Achievements_SetAvailable(true);
}

void PlatformServices_Reset() { g_services = ServiceState(); }

void PlatformServices_Tick() {
    AchievementCache_Process();
    UpdatePauseEvent();
}

void PlatformServices_Shutdown() { AchievementCache_Save(); }

void OS_RaisePauseEvent() {
    dbg_csol.Output("OS has raised a pause event\n");
    g_services.pauseRaised = true;
}

bool OS_IsPaused() { return g_services.paused; }

void GUI_SetSize(int32_t width, int32_t height) {
    g_services.guiWidth = width;
    g_services.guiHeight = height;
}
int32_t GUI_Width() { return g_services.guiWidth; }
int32_t GUI_Height() { return g_services.guiHeight; }

int32_t IAP_EventQueue() { return g_services.iapQueue; }

void IAP_PushEvent(double value) {
    g_services.iapPending = true;
    if (g_services.iapQueue == -1) g_services.iapQueue = DsQueue_AsyncCreate();
    DsQueue_AsyncEnqueueReal(g_services.iapQueue, value);
}

void IAP_DispatchEvents() {
    if (!g_services.iapPending) return;
    Step_EventPass(EVENT_OTHER, kIAPEvent);
    g_services.iapPending = false;
}

void Platform_SetAllowedOrientations(bool, bool, bool, bool) {}
