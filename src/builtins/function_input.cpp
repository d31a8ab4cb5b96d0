#include "builtins/function_input.h"

#include <cstdint>

#include "platform/joystick_system_keys.h"
#include "platform/message_pump.h"
#include "platform/posix_files.h"
#include "platform/sdl_video.h"
#include "world/input_state.h"
#include "world/main_loop.h"
#include "world/main_window.h"
#include "world/startup.h"

namespace {

// keyboard_wait and mouse_wait look for the player's input this often.
constexpr int64_t kWaitPollMilliseconds = 50;
constexpr int32_t kVkNumLock = 144;
// A flag argument is on from this value up.
constexpr double kFlagThreshold = 0.5;

// Set by device_mouse_dbclick_enable; nothing in this system reads it, but
// the setting is kept so that a later reader finds the game's choice.
uint8_t g_doubleClickEnabled = 1;

void SetFlag(ScriptValue* result, bool on) { ScriptValue_SetReal(result, on ? 1.0 : 0.0); }
int32_t IntArg(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }
bool FlagArg(int32_t argc, const ScriptValue* args, int32_t i) {
    return MathArg_Real(argc, args, i) >= kFlagThreshold;
}

bool ValidKey(int32_t key) { return key >= 0 && key < kInputKeyCount; }

// The shared shape of the keyboard and mouse tests: the "none" code asks
// whether no item first..last is in the state, the "any" code whether one
// is, every other code about that item alone.
template <typename Test>
bool NoneAnyOrOne(int32_t code, int32_t noneCode, int32_t anyCode, int32_t first, int32_t last, Test test) {
    if (code != noneCode && code != anyCode) return test(code);
    bool any = false;
    for (int32_t item = first; item <= last && !any; ++item) any = test(item);
    return code == anyCode ? any : !any;
}

// ---- keyboard ------------------------------------------------------------------

using KeyQuery = bool (*)(int key);

// Keys outside 0..255 answer 0 without reading the state.
bool KeyboardTest(KeyQuery query, int32_t key) {
    auto test = [query](int32_t k) { return ValidKey(k) && query(k); };
    return NoneAnyOrOne(key, kKeyNone, kKeyAny, 0, kInputKeyCount - 1, test);
}

INPUT_HANDLER(F_KeyboardCheck) { SetFlag(result, KeyboardTest(IO_KeyHeld, IntArg(argc, args, 0))); }
INPUT_HANDLER(F_KeyboardCheckPressed) { SetFlag(result, KeyboardTest(IO_KeyPressed, IntArg(argc, args, 0))); }
INPUT_HANDLER(F_KeyboardCheckReleased) { SetFlag(result, KeyboardTest(IO_KeyReleased, IntArg(argc, args, 0))); }

// The mouse buttons have key codes of their own, which the system's key
// state reports like any key.
struct MouseKey {
    int32_t key;
    int button;
};
constexpr MouseKey kMouseKeys[] = {{1, 1}, {2, 2}, {4, 3}};

// What the window has been told up to this moment: the key is down, or it
// went down since the last fold (a tap between two steps still counts).
bool DirectKeyDown(int32_t key) {
    if (!ValidKey(key)) return false;
    for (const MouseKey& mouse : kMouseKeys) {
        int slot = mouse.button - 1;
        if (mouse.key == key) return g_InputLive.mouseHeld[slot] != 0 || g_InputLive.mousePressed[slot] != 0;
    }
    return g_InputLive.keyHeld[key] != 0 || g_InputLive.keyPressed[key] != 0;
}

// The pump first, so that the answer is the state at this moment rather
// than at the last pass; a loop that polls this key then sees it change.
INPUT_HANDLER(F_KeyboardCheckDirect) {
    ProcessMessages();
    SetFlag(result, DirectKeyDown(IntArg(argc, args, 0)));
}

// A key press or release delivered to the window as the system would
// deliver a simulated one.  Codes outside 0..255 are not keys: nothing happens.
void SimulateKey(int32_t key, bool down) {
    if (!ValidKey(key)) return;
    WindowMessage message{};
    message.kind = down ? WindowMessageKind::KeyDown : WindowMessageKind::KeyUp;
    message.key = key;
    Window_Proc(message);
}

INPUT_HANDLER(F_KeyboardKeyPress) { SimulateKey(IntArg(argc, args, 0), true); }
INPUT_HANDLER(F_KeyboardKeyRelease) { SimulateKey(IntArg(argc, args, 0), false); }

INPUT_HANDLER(F_KeyboardGetNumlock) { SetFlag(result, SystemKeys_NumLockOn()); }

// Changing the toggle is a press and release of the Num Lock key, which the
// game sees as such.
INPUT_HANDLER(F_KeyboardSetNumlock) {
    bool on = FlagArg(argc, args, 0);
    if (on == SystemKeys_NumLockOn()) return;
    SystemKeys_SetNumLock(on);
    SimulateKey(kVkNumLock, true);
    SimulateKey(kVkNumLock, false);
}

INPUT_HANDLER(F_KeyboardSetMap) { IO_SetKeyMap(IntArg(argc, args, 0), IntArg(argc, args, 1)); }
INPUT_HANDLER(F_KeyboardGetMap) { ScriptValue_SetReal(result, IO_GetKeyMap(IntArg(argc, args, 0))); }
INPUT_HANDLER(F_KeyboardUnsetMap) { IO_UnsetKeyMap(); }

// The clears pump first, so that input already on its way is cleared too.
INPUT_HANDLER(F_KeyboardClear) {
    ProcessMessages();
    IO_KeyClear(IntArg(argc, args, 0));
}

INPUT_HANDLER(F_MouseClear) {
    ProcessMessages();
    IO_MouseClear(IntArg(argc, args, 0));
}

INPUT_HANDLER(F_IoClear) {
    ProcessMessages();
    IO_Clear();
}

INPUT_HANDLER(F_IoHandle) { ProcessMessages(); }

// ---- waits ---------------------------------------------------------------------

// One pass of the pump; false once it meets the quit message, which ends
// the run as every pass does.
bool PumpUntilQuit() {
    if (Platform_ProcessMessages()) return true;
    g_RunFlag = false;
    return false;
}

// Pumps until the live state shows the awaited input.  The wait also ends
// when the player closes the game, and at once when no event layer runs
// (nothing could ever arrive): a wait must never outlive the window.
void WaitFor(bool (*arrived)()) {
    if (!PumpUntilQuit()) return;
    while (!arrived() && SdlVideo_IsStarted()) {
        Platform_SleepMilliseconds(kWaitPollMilliseconds);
        if (!PumpUntilQuit()) return;
    }
}

bool KeyArrived() { return g_InputLive.lastKey != 0; }
bool ButtonArrived() { return g_InputLive.mouseLastButton != 0; }

// The awaited key or button is left where the script reads it at once.
INPUT_HANDLER(F_KeyboardWait) {
    IO_SetLastKey(0);
    WaitFor(KeyArrived);
    g_InputStep.lastKey = g_InputLive.lastKey;
}

INPUT_HANDLER(F_MouseWait) {
    g_InputStep.mouseLastButton[0] = g_InputLive.mouseLastButton = 0;
    WaitFor(ButtonArrived);
    g_InputStep.mouseLastButton[0] = g_InputLive.mouseLastButton;
}

// ---- mouse ---------------------------------------------------------------------

using MouseQuery = bool (*)(int button, int device);

MouseQuery QueryOf(MouseButtonState state) {
    switch (state) {
        case MouseButtonState::Pressed: return IO_MousePressed;
        case MouseButtonState::Released: return IO_MouseReleased;
        case MouseButtonState::Held: break;
    }
    return IO_MouseHeld;
}

INPUT_HANDLER(F_MouseCheckButton) {
    SetFlag(result, Input_MouseButtonTest(MouseButtonState::Held, 0, IntArg(argc, args, 0)));
}
INPUT_HANDLER(F_MouseCheckButtonPressed) {
    SetFlag(result, Input_MouseButtonTest(MouseButtonState::Pressed, 0, IntArg(argc, args, 0)));
}
INPUT_HANDLER(F_MouseCheckButtonReleased) {
    SetFlag(result, Input_MouseButtonTest(MouseButtonState::Released, 0, IntArg(argc, args, 0)));
}

INPUT_HANDLER(F_MouseWheelUp) { SetFlag(result, IO_WheelUpOf(0)); }
INPUT_HANDLER(F_MouseWheelDown) { SetFlag(result, IO_WheelDownOf(0)); }

// Only the one-argument real form sets the flag; any other call changes nothing.
INPUT_HANDLER(F_DeviceMouseDbclickEnable) {
    if (argc != 1 || args[0].kind != VALUE_REAL) return;
    g_doubleClickEnabled = args[0].real > kFlagThreshold ? 1 : 0;
}

constexpr MathFamilyEntry kKeyboardMouseFunctions[] = {
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1},
    {"keyboard_key_press", F_KeyboardKeyPress, 1},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_clear", F_KeyboardClear, 1},
    {"mouse_clear", F_MouseClear, 1},
    {"io_clear", F_IoClear, 0},
    {"io_handle", F_IoHandle, 0},
    {"keyboard_wait", F_KeyboardWait, 0},
    {"mouse_wait", F_MouseWait, 0},
    {"mouse_check_button", F_MouseCheckButton, 1},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
    // Entered for any count: its one-argument form is the one that works.
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, kAnyArgumentCount},
};

}  // namespace

// A device outside 0..4 has no state: every code answers 0, "no button" too.
bool Input_MouseButtonTest(MouseButtonState state, int32_t device, int32_t button) {
    if (device < 0 || device >= kInputMouseDevices) return false;
    MouseQuery query = QueryOf(state);
    auto test = [query, device](int32_t b) { return query(b, device); };
    return NoneAnyOrOne(button, kMouseButtonNone, kMouseButtonAny, 1, kInputMouseButtons, test);
}

std::span<const MathFamilyEntry> Input_KeyboardMouseFunctions() { return kKeyboardMouseFunctions; }
