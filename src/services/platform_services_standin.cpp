// Stand-in for the debug window and the platform services: no debug
// window, no achievement or purchase queue.
// The pause event is kept, since the window raises it.  The platform-services
// module replaces this file and keeps platform_services.h.
#include "services/platform_services.h"

#include "builtins/function_virtual_key.h"
#include "foundation/console.h"

namespace {
bool g_pauseRaised = false;
bool g_pauseEventActive = false;
}  // namespace

int32_t Debug_CreateForm() { return 0; }
void Debug_CloseForm() {}
void Debug_ShowWindow(int32_t) {}
void Debug_Update() {}
void Debug_HandleKeys(const void*) {}
void Debug_ConsoleOutput(const char*) {}
void Run_SetDebugStepRequest() {}

// Of the family only the virtual keys are built so far.
void InitKiboFunctions() { MathFamily_Add(VirtualKey_Functions()); }
void InitOSConstants() {}
void InitOSVariables() {}

void PlatformServices_Tick() {
    if (g_pauseEventActive) {
        g_pauseEventActive = false;
        dbg_csol.Output("Pause event has been unregistered\n");
    }
    if (g_pauseRaised) {
        g_pauseRaised = false;
        g_pauseEventActive = true;
        dbg_csol.Output("Pause event has been registered for this frame\n");
    }
}

void OS_RaisePauseEvent() {
    dbg_csol.Output("OS has raised a pause event\n");
    g_pauseRaised = true;
}

void IAP_DispatchEvents() {}
void PlatformServices_Shutdown() {}
void Platform_SetAllowedOrientations(bool, bool, bool, bool) {}
