// Stand-in for the extensions, the debug window and the platform services:
// no extension package, no debug window, no achievement or purchase queue.
// The pause event is kept, since the window raises it.  The platform-services
// module replaces this file and keeps platform_services.h.
#include "services/platform_services.h"

#include "builtins/function_virtual_key.h"
#include "foundation/console.h"

namespace {
constexpr int32_t kNoSuchExtension = -100;
bool g_pauseRaised = false;
bool g_pauseEventActive = false;
}  // namespace

bool Extension_Load(const uint8_t*, uint32_t, const uint8_t*) { return true; }
bool Extension_Prepare() { return true; }
int32_t Extension_FindFunction(const char*) { return -1; }
int32_t Extension_GetArgCount(int32_t) { return kNoSuchExtension; }
const char* Extension_GetFunctionName(int32_t) { return nullptr; }
bool Extension_IsScriptFunction(int32_t) { return false; }
CCode* Extension_GetScriptCode(int32_t) { return nullptr; }
int32_t Extension_CallScript(int32_t, CInstance*, CInstance*, int32_t, ScriptValue*, ScriptValue*) { return 0; }
bool Extension_CallDLL(int32_t, int32_t, ScriptValue*, ScriptValue*) { return false; }
void DLL_Call(int32_t, int32_t, ScriptValue*, ScriptValue*) {}
bool Extension_Initialize() { return true; }
bool Extension_Finalize() { return true; }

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
