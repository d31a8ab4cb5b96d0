#pragma once
// The input state, double-buffered.  The window procedure writes the live
// state whenever messages are pumped (possibly several times a step); once at
// the start of every step IO_StartStep folds it into the step state, which is
// all that events and built-ins read.  Press and release flags of the step
// state last exactly one step.
//
// Keys are 0..255 after the key map; mouse buttons 1..3 (left, right,
// middle); mouse devices 0..4, of which only device 0 is fed by the window.
#include <cstdint>

constexpr int kInputKeyCount = 256;
constexpr int kInputMouseDevices = 5;
constexpr int kInputMouseButtons = 3;
// keyboard_string holds at most this many characters (one more unit for the
// terminator).  The live string is cut back to its last character when it
// reaches kInputLiveStringCut, so typing never fills it.
constexpr int kInputStringMax = 1024;
constexpr int kInputLiveStringCut = 1023;

// Strings of 16-bit characters are uint16_t everywhere (wchar_t is 4 bytes here).
struct InputStepState {
    uint16_t lastChar;
    uint16_t keyboardString[kInputStringMax + 1];
    int32_t lastKey;
    int32_t currentKey;
    uint8_t keyHeld[kInputKeyCount];
    uint8_t keyReleased[kInputKeyCount];
    uint8_t keyPressed[kInputKeyCount];
    int32_t mouseLastButton[kInputMouseDevices];
    int32_t mouseButton[kInputMouseDevices];
    // Indexed device * 3 + button - 1.
    uint8_t mouseHeld[kInputMouseDevices * kInputMouseButtons];
    uint8_t mouseReleased[kInputMouseDevices * kInputMouseButtons];
    uint8_t mousePressed[kInputMouseDevices * kInputMouseButtons];
    uint8_t wheelUp[kInputMouseDevices];
    uint8_t wheelDown[kInputMouseDevices];
    int32_t cursorPos[2];  // the cursor's screen position at the last fold
    int32_t mouseX;        // client position at the last fold (what recordings keep)
    int32_t mouseY;
    int32_t deviceMouseX[kInputMouseDevices];  // window positions, device 0 set by the fold
    int32_t deviceMouseY[kInputMouseDevices];
};

struct InputLiveState {
    uint16_t lastChar;
    uint16_t string[kInputStringMax + 1];
    int32_t stringLength;
    int32_t lastKey;
    int32_t currentKey;
    uint8_t keyHeld[kInputKeyCount];
    uint8_t keyPressed[kInputKeyCount];
    uint8_t keyReleased[kInputKeyCount];
    int32_t mouseButton;
    int32_t mouseLastButton;
    uint8_t mouseHeld[kInputMouseButtons];  // device 0, indexed button - 1
    uint8_t mousePressed[kInputMouseButtons];
    uint8_t mouseReleased[kInputMouseButtons];
    uint8_t wheelUp;
    uint8_t wheelDown;
    int32_t mouseX;
    int32_t mouseY;
};

// The two states; recording, playback and the virtual buttons work on them.
extern InputStepState g_InputStep;
extern InputLiveState g_InputLive;

// ---- Message side (the window procedure) -------------------------------------
void IO_KeyDown(int vk);
void IO_KeyUp(int vk);
void IO_Char(uint16_t character);
void IO_MouseDown(int button);
void IO_MouseUp(int button);
void IO_WheelUp();
void IO_WheelDown();
void IO_SetLiveMouse(int x, int y);

// ---- Step side ------------------------------------------------------------
void IO_StartStep();
// Snapshots taken since start-up.
int64_t IO_StepCount();
// Start-up: clears everything, sets the identity key map, opens the recording
// or playback file and makes the virtual buttons.
void IO_Init();
// Shutdown: closes the recording or playback file, frees the virtual buttons.
void IO_End();
// io_clear and every caller that discards input: both keyboard strings, every
// key and device 0's mouse buttons and wheel, in both states.
void IO_Clear();

// ---- Getters and setters for the built-ins ------------------------------------
bool IO_KeyHeld(int key);
bool IO_KeyPressed(int key);
bool IO_KeyReleased(int key);
int32_t IO_LastKey();
int32_t IO_CurrentKey();
uint16_t IO_LastChar();
void IO_SetLastKey(int key);
void IO_SetCurrentKey(int key);
void IO_SetLastChar(uint16_t character);

int32_t IO_MouseButton(int device);
int32_t IO_MouseLastButton(int device);
void IO_SetMouseButton(int device, int button);
void IO_SetMouseLastButton(int device, int button);
bool IO_MouseHeld(int button, int device);
bool IO_MousePressed(int button, int device);
bool IO_MouseReleased(int button, int device);
bool IO_WheelUpOf(int device);
bool IO_WheelDownOf(int device);
// The window position of a device's mouse at the last fold; 0 outside 0..4.
int32_t IO_DeviceMouseX(int device);
int32_t IO_DeviceMouseY(int device);

// keyboard_string as UTF-8, in a buffer of this module valid until the next call.
const char* IO_KeyboardString();
// Sets keyboard_string from UTF-8 (null empties it), at most kInputStringMax
// characters, in both states.
void IO_SetKeyboardString(const char* utf8);

// keyboard_clear, mouse_clear (device 0) and the per-device clear.
void IO_KeyClear(int key);
void IO_MouseClear(int button);
void IO_DeviceClear(int device);

// The key map (keyboard_set_map and friends): keys that messages bring pass
// through it; codes above 255 that come out are ignored.
void IO_SetKeyMap(int key, int to);
int IO_GetKeyMap(int key);
void IO_UnsetKeyMap();
