/*
 * Keeps two copies of the keyboard and mouse state. The live copy is changed by the window's
 * message handlers at any time, and the step copy is what the game's getters read. IO_StartStep
 * clears the step's pressed, released and wheel flags. It then either reads a recorded step or
 * folds the live state in: held keys, buttons, key codes and text are copied over, and live
 * presses and releases are OR-ed in and then cleared, so an edge between two steps lasts one step.
 * Only mouse device 0 comes from the live state. Some setters mirror into the live copy so that
 * the next fold does not undo them.
 */
#include "world/input_state.h"

#include <cstring>

#include "foundation/utf8.h"
#include "platform/window.h"
#include "world/command_line.h"
#include "world/input_recording.h"

InputStepState g_InputStep;
InputLiveState g_InputLive;

namespace {

// Backspace edits the string; any other code below 32 is a control character kept out of it.
constexpr uint16_t kBackspace = 8;
constexpr uint16_t kFirstPrintable = 32;
// Room for kInputStringMax characters of up to three UTF-8 bytes.
constexpr int kUtf8StringSize = kInputStringMax * 3 + 1;

// Starts as the identity, so keys map to themselves before IO_Init too.
struct KeyMap {
    int32_t to[kInputKeyCount];
    // The constexpr constructor lets g_keyMap be filled at static initialisation, before any code
    // runs.
    constexpr KeyMap() : to() {
        for (int k = 0; k < kInputKeyCount; ++k) to[k] = k;
    }
};
KeyMap g_keyMap;
int64_t g_stepCount = 0;
bool g_folded = false;  // the first fold of the run has happened
// Holds the UTF-8 text that IO_KeyboardString returns; each call overwrites it.
char g_utf8String[kUtf8StringSize];

bool ValidKey(int key) { return key >= 0 && key < kInputKeyCount; }
bool ValidDevice(int device) { return device >= 0 && device < kInputMouseDevices; }
bool ValidButton(int button) { return button >= 1 && button <= kInputMouseButtons; }
// Mouse flags are laid out device by device: with three buttons per device, button 2 of device 1
// is slot 1 * 3 + 1 = 4.
int MouseSlot(int button, int device) { return device * kInputMouseButtons + button - 1; }

// A key code as the game sees it, or -1 when the map sends it beyond 255.
int MapKey(int vk) {
    if (!ValidKey(vk)) return -1;
    int key = g_keyMap.to[vk];
    return ValidKey(key) ? key : -1;
}

// Counts characters up to the terminator but never more than kInputStringMax, so an unterminated
// buffer still gives a bounded length.
int StringLength(const uint16_t* text) {
    int length = 0;
    while (length < kInputStringMax && text[length] != 0) ++length;
    return length;
}

void ClearDeviceButtons(InputStepState& step, int device) {
    for (int button = 1; button <= kInputMouseButtons; ++button) {
        int slot = MouseSlot(button, device);
        step.mouseHeld[slot] = step.mousePressed[slot] = step.mouseReleased[slot] = 0;
    }
}

// Edges last one step: they are cleared before each step refills them from the live state or a
// recorded record.
void ClearStepFlags() {
    memset(g_InputStep.keyPressed, 0, sizeof g_InputStep.keyPressed);
    memset(g_InputStep.keyReleased, 0, sizeof g_InputStep.keyReleased);
    memset(g_InputStep.mousePressed, 0, sizeof g_InputStep.mousePressed);
    memset(g_InputStep.mouseReleased, 0, sizeof g_InputStep.mouseReleased);
    memset(g_InputStep.wheelUp, 0, sizeof g_InputStep.wheelUp);
    memset(g_InputStep.wheelDown, 0, sizeof g_InputStep.wheelDown);
}

// The first fold of a run starts the live state from the step state, so
// that what a game set before the first step is not lost.
void SeedLiveFromStep() {
    memcpy(g_InputLive.string, g_InputStep.keyboardString, sizeof g_InputLive.string);
    g_InputLive.stringLength = StringLength(g_InputLive.string);
    g_InputLive.lastChar = g_InputStep.lastChar;
    g_InputLive.lastKey = g_InputStep.lastKey;
    g_InputLive.currentKey = g_InputStep.currentKey;
    memcpy(g_InputLive.keyHeld, g_InputStep.keyHeld, sizeof g_InputLive.keyHeld);
    g_InputLive.mouseButton = g_InputStep.mouseButton[0];
    g_InputLive.mouseLastButton = g_InputStep.mouseLastButton[0];
    memcpy(g_InputLive.mouseHeld, g_InputStep.mouseHeld, sizeof g_InputLive.mouseHeld);
    g_InputLive.wheelUp = g_InputStep.wheelUp[0];
    g_InputLive.wheelDown = g_InputStep.wheelDown[0];
}

// Level state (held keys, text, last and current key) is copied over. Presses and releases are
// only OR-ed in, so a flag already set in the step stays set.
void FoldKeyboard() {
    g_InputStep.lastChar = g_InputLive.lastChar;
    memcpy(g_InputStep.keyboardString, g_InputLive.string, sizeof g_InputStep.keyboardString);
    memcpy(g_InputStep.keyHeld, g_InputLive.keyHeld, sizeof g_InputStep.keyHeld);
    g_InputStep.currentKey = g_InputLive.currentKey;
    g_InputStep.lastKey = g_InputLive.lastKey;
    for (int k = 0; k < kInputKeyCount; ++k) {
        if (g_InputLive.keyPressed[k] != 0) g_InputStep.keyPressed[k] = 1;
        if (g_InputLive.keyReleased[k] != 0) g_InputStep.keyReleased[k] = 1;
    }
}

void FoldMouse() {
    // Only device 0 gets live data; other devices keep what setters or playback left in them.
    PlatformWindow_GetGlobalMouse(&g_InputStep.cursorPos[0], &g_InputStep.cursorPos[1]);
    g_InputStep.mouseX = g_InputStep.deviceMouseX[0] = g_InputLive.mouseX;
    g_InputStep.mouseY = g_InputStep.deviceMouseY[0] = g_InputLive.mouseY;
    g_InputStep.mouseButton[0] = g_InputLive.mouseButton;
    g_InputStep.mouseLastButton[0] = g_InputLive.mouseLastButton;
    g_InputStep.wheelUp[0] = g_InputLive.wheelUp;
    g_InputStep.wheelDown[0] = g_InputLive.wheelDown;
    // The live mouse arrays hold one device's buttons, which match the first kInputMouseButtons
    // slots of the step arrays, device 0's.
    for (int b = 0; b < kInputMouseButtons; ++b) {
        g_InputStep.mouseHeld[b] = g_InputLive.mouseHeld[b];
        if (g_InputLive.mousePressed[b] != 0) g_InputStep.mousePressed[b] = 1;
        if (g_InputLive.mouseReleased[b] != 0) g_InputStep.mouseReleased[b] = 1;
    }
}

void ClearLiveEdges() {
    memset(g_InputLive.keyPressed, 0, sizeof g_InputLive.keyPressed);
    memset(g_InputLive.keyReleased, 0, sizeof g_InputLive.keyReleased);
    memset(g_InputLive.mousePressed, 0, sizeof g_InputLive.mousePressed);
    memset(g_InputLive.mouseReleased, 0, sizeof g_InputLive.mouseReleased);
    g_InputLive.wheelUp = g_InputLive.wheelDown = 0;
}

// Order matters: seeding comes before the first copy, and live edges are cleared only after both
// folds have read them, so each press reaches exactly one step.
void FoldLiveState() {
    if (!g_folded) SeedLiveFromStep();
    g_folded = true;
    FoldKeyboard();
    FoldMouse();
    ClearLiveEdges();
}

}  // namespace

// ---- Message side ---------------------------------------------------------------

void IO_KeyDown(int vk) {
    int key = MapKey(vk);
    if (key < 0) return;
    // lastKey and currentKey follow the latest key-down, auto-repeat included.
    g_InputLive.lastKey = g_InputLive.currentKey = key;
    // Auto-repeat brings more key-downs of a held key: only the first presses it.
    if (g_InputLive.keyHeld[key] != 1) g_InputLive.keyPressed[key] = 1;
    g_InputLive.keyHeld[key] = 1;
}

void IO_KeyUp(int vk) {
    int key = MapKey(vk);
    if (key < 0) return;
    // Releasing a key other than the current one leaves currentKey alone: with A and then B
    // pressed, releasing A keeps B current.
    if (key == g_InputLive.currentKey) g_InputLive.currentKey = 0;
    // The press stays until the fold: a key tapped between two steps is seen
    // as pressed and released in the next one.
    g_InputLive.keyHeld[key] = 0;
    g_InputLive.keyReleased[key] = 1;
}

void IO_Char(uint16_t character) {
    // lastChar takes every character, including backspace and control characters.
    g_InputLive.lastChar = character;
    // Once the live text reaches kInputLiveStringCut characters, it is cut to its last character
    // before the new one is handled. A full string ending in 'z' becomes "z", and the new
    // character then follows it.
    if (g_InputLive.stringLength >= kInputLiveStringCut) {
        g_InputLive.string[0] = g_InputLive.string[g_InputLive.stringLength - 1];
        g_InputLive.string[1] = 0;
        g_InputLive.stringLength = 1;
    }
    if (character == kBackspace) {
        // Backspace on an empty string changes nothing.
        if (g_InputLive.stringLength > 0) g_InputLive.string[--g_InputLive.stringLength] = 0;
        return;
    }
    // Control characters (Enter, Escape, Ctrl+letter) never enter the string.
    if (character < kFirstPrintable) return;
    g_InputLive.string[g_InputLive.stringLength++] = character;
    g_InputLive.string[g_InputLive.stringLength] = 0;
}

void IO_MouseDown(int button) {
    if (!ValidButton(button)) return;
    g_InputLive.mouseButton = g_InputLive.mouseLastButton = button;
    if (g_InputLive.mouseHeld[button - 1] == 0) g_InputLive.mousePressed[button - 1] = 1;
    g_InputLive.mouseHeld[button - 1] = 1;
}

void IO_MouseUp(int button) {
    if (!ValidButton(button)) return;
    // mouseButton drops to 0 on any release, even while another button is still held.
    g_InputLive.mouseButton = 0;
    // As for keys, a click between two steps keeps its press.
    g_InputLive.mouseHeld[button - 1] = 0;
    g_InputLive.mouseReleased[button - 1] = 1;
}

void IO_WheelUp() { g_InputLive.wheelUp = 1; }
void IO_WheelDown() { g_InputLive.wheelDown = 1; }

void IO_SetLiveMouse(int x, int y) {
    g_InputLive.mouseX = x;
    g_InputLive.mouseY = y;
}

// ---- Step side ----------------------------------------------------------------

void IO_StartStep() {
    ++g_stepCount;
    // The order is fixed: flags are cleared, then this step's input comes from the recording or
    // the live state, then virtual buttons act on top. Only then is the step recorded, so a
    // recording holds what the step finally saw, virtual buttons included.
    ClearStepFlags();
    if (IO_IsPlayingBack()) {
        IO_PlaybackStep();
    } else {
        FoldLiveState();
    }
    IO_FoldVirtualButtons();
    IO_RecordStep();
}

int64_t IO_StepCount() { return g_stepCount; }

void IO_Init() {
    IO_ClearPointerRecords();
    IO_Clear();
    IO_UnsetKeyMap();
    // Resetting g_folded makes the next fold seed the live state from the step state again.
    g_folded = false;
    IO_OpenRecordFile(g_RunSettings.recordFileName, g_RunSettings.recordInput, g_RunSettings.playbackInput);
    IO_CreateVirtualButtons();
}

void IO_End() {
    IO_CloseRecordFile();
    IO_FreeVirtualButtons();
}

// Clears text, keys and device 0's mouse in both states; mouse positions and the other devices are
// left as they are.
void IO_Clear() {
    g_InputStep.keyboardString[0] = 0;
    g_InputLive.string[0] = 0;
    g_InputLive.stringLength = 0;
    g_InputStep.lastKey = g_InputStep.currentKey = 0;
    g_InputLive.lastKey = g_InputLive.currentKey = 0;
    g_InputStep.lastChar = g_InputLive.lastChar = 0;
    memset(g_InputStep.keyHeld, 0, sizeof g_InputStep.keyHeld);
    memset(g_InputStep.keyPressed, 0, sizeof g_InputStep.keyPressed);
    memset(g_InputStep.keyReleased, 0, sizeof g_InputStep.keyReleased);
    memset(g_InputLive.keyHeld, 0, sizeof g_InputLive.keyHeld);
    g_InputStep.mouseButton[0] = g_InputStep.mouseLastButton[0] = 0;
    g_InputLive.mouseButton = g_InputLive.mouseLastButton = 0;
    g_InputStep.wheelUp[0] = g_InputStep.wheelDown[0] = 0;
    ClearDeviceButtons(g_InputStep, 0);
    memset(g_InputLive.mouseHeld, 0, sizeof g_InputLive.mouseHeld);
    ClearLiveEdges();
}

// ---- Getters and setters ----------------------------------------------------------

bool IO_KeyHeld(int key) { return ValidKey(key) && g_InputStep.keyHeld[key] != 0; }
bool IO_KeyPressed(int key) { return ValidKey(key) && g_InputStep.keyPressed[key] != 0; }
bool IO_KeyReleased(int key) { return ValidKey(key) && g_InputStep.keyReleased[key] != 0; }
int32_t IO_LastKey() { return g_InputStep.lastKey; }
int32_t IO_CurrentKey() { return g_InputStep.currentKey; }
uint16_t IO_LastChar() { return g_InputStep.lastChar; }

void IO_SetLastKey(int key) {
    if (!ValidKey(key)) return;
    g_InputStep.lastKey = key;
    // The live last and current key are zeroed as well, and the next fold copies the live values
    // over the step's lastKey and currentKey.
    g_InputLive.lastKey = g_InputLive.currentKey = 0;
}

void IO_SetCurrentKey(int key) {
    // Only the step state changes, so the next fold replaces it with the live currentKey.
    if (ValidKey(key)) g_InputStep.currentKey = key;
}

void IO_SetLastChar(uint16_t character) { g_InputStep.lastChar = character; }

// An invalid device reads as 0, the value that means no button.
int32_t IO_MouseButton(int device) { return ValidDevice(device) ? g_InputStep.mouseButton[device] : 0; }
int32_t IO_MouseLastButton(int device) {
    return ValidDevice(device) ? g_InputStep.mouseLastButton[device] : 0;
}

void IO_SetMouseButton(int device, int button) {
    // Only real buttons are accepted, so 0 (no button) cannot be set through these setters.
    if (ValidDevice(device) && ValidButton(button)) g_InputStep.mouseButton[device] = button;
}

void IO_SetMouseLastButton(int device, int button) {
    if (ValidDevice(device) && ValidButton(button)) g_InputStep.mouseLastButton[device] = button;
}

bool IO_MouseHeld(int button, int device) {
    return ValidButton(button) && ValidDevice(device) && g_InputStep.mouseHeld[MouseSlot(button, device)] != 0;
}
bool IO_MousePressed(int button, int device) {
    return ValidButton(button) && ValidDevice(device) && g_InputStep.mousePressed[MouseSlot(button, device)] != 0;
}
bool IO_MouseReleased(int button, int device) {
    return ValidButton(button) && ValidDevice(device) && g_InputStep.mouseReleased[MouseSlot(button, device)] != 0;
}
bool IO_WheelUpOf(int device) { return ValidDevice(device) && g_InputStep.wheelUp[device] != 0; }
bool IO_WheelDownOf(int device) { return ValidDevice(device) && g_InputStep.wheelDown[device] != 0; }
int32_t IO_DeviceMouseX(int device) { return ValidDevice(device) ? g_InputStep.deviceMouseX[device] : 0; }
int32_t IO_DeviceMouseY(int device) { return ValidDevice(device) ? g_InputStep.deviceMouseY[device] : 0; }

// Encodes the step text as UTF-8 into the shared buffer; the pointer stays valid until the next
// call.
const char* IO_KeyboardString() {
    char* out = g_utf8String;
    for (int i = 0; i < kInputStringMax && g_InputStep.keyboardString[i] != 0; ++i) {
        UTF8_PutChar(&out, g_InputStep.keyboardString[i]);
    }
    *out = '\0';
    return g_utf8String;
}

void IO_SetKeyboardString(const char* utf8) {
    int length = 0;
    const char* p = utf8;
    // Null reads as empty text; decoding stops after kInputStringMax characters, and the rest is
    // dropped.
    while (p != nullptr && *p != '\0' && length < kInputStringMax) {
        g_InputStep.keyboardString[length++] = UTF8_GetChar(&p);
    }
    g_InputStep.keyboardString[length] = 0;
    // The text is copied into the live state as well, otherwise the next fold would copy the old
    // live text back over it.
    memcpy(g_InputLive.string, g_InputStep.keyboardString, sizeof g_InputLive.string);
    g_InputLive.stringLength = length;
}

void IO_KeyClear(int key) {
    if (!ValidKey(key)) return;
    // Both states are cleared, so the key reads as not held even after the next fold, until a new
    // key-down arrives.
    g_InputStep.keyHeld[key] = g_InputStep.keyPressed[key] = g_InputStep.keyReleased[key] = 0;
    g_InputLive.keyHeld[key] = g_InputLive.keyPressed[key] = g_InputLive.keyReleased[key] = 0;
}

void IO_MouseClear(int button) {
    if (!ValidButton(button)) return;
    // Only device 0's slot for this button is cleared.
    int slot = MouseSlot(button, 0);
    g_InputStep.mouseHeld[slot] = g_InputStep.mousePressed[slot] = g_InputStep.mouseReleased[slot] = 0;
    g_InputLive.mouseHeld[slot] = g_InputLive.mousePressed[slot] = g_InputLive.mouseReleased[slot] = 0;
}

void IO_DeviceClear(int device) {
    if (!ValidDevice(device)) return;
    ClearDeviceButtons(g_InputStep, device);
    g_InputStep.mouseButton[device] = g_InputStep.mouseLastButton[device] = 0;
    g_InputStep.wheelUp[device] = g_InputStep.wheelDown[device] = 0;
    // Only device 0 has a live copy to clear.
    if (device != 0) return;
    memset(g_InputLive.mouseHeld, 0, sizeof g_InputLive.mouseHeld);
    memset(g_InputLive.mousePressed, 0, sizeof g_InputLive.mousePressed);
    memset(g_InputLive.mouseReleased, 0, sizeof g_InputLive.mouseReleased);
    g_InputLive.mouseButton = g_InputLive.mouseLastButton = 0;
    g_InputLive.wheelUp = g_InputLive.wheelDown = 0;
}

void IO_SetKeyMap(int key, int to) {
    if (ValidKey(key)) g_keyMap.to[key] = to;
}

// An out-of-range key comes back unchanged. A map may send a key outside 0..255, and MapKey then
// drops that key.
int IO_GetKeyMap(int key) { return ValidKey(key) ? g_keyMap.to[key] : key; }

void IO_UnsetKeyMap() {
    // Back to the identity map.
    g_keyMap = KeyMap();
}
