#pragma once
// One pass of the platform's message pump: window events are turned into the
// live input state and window notifications.  Called after every frame, every
// 4096 branch instructions inside the VM, and inside modal operations.
#include <cstdint>

// What the window procedure is told, one SDL event at a time.  The kinds are
// the window messages the game handles; keys are virtual-key codes
// (platform/keys.h), mouse buttons the game's numbering (1 left, 2 right,
// 3 middle).
enum class WindowMessageKind {
    KeyDown,     // key, extended, modifiers
    KeyUp,       // key, extended, modifiers
    Char,        // character: one UTF-16 unit
    MouseDown,   // button, x, y
    MouseUp,     // button, x, y
    MouseWheel,  // delta (+120 a notch up), x, y, modifiers
    MouseMove,   // x, y (client coordinates)
    SetFocus,
    KillFocus,
    Deactivate,  // the application lost the focus to no other window of ours
    Close,       // the user asked to close the window
    Quit         // the program is to end (WM_QUIT)
};

// Modifier bits carried by key and wheel messages.
enum WindowModifier : uint32_t {
    kModShift = 1,
    kModAlt = 2,
    kModCtrl = 4,
};

struct WindowMessage {
    WindowMessageKind kind;
    int key;              // virtual-key code (KeyDown, KeyUp)
    bool extended;        // right-hand modifier or extended key
    bool repeat;          // a key-down of a key already down
    uint16_t character;   // Char
    int button;           // MouseDown, MouseUp: 1..3
    int x, y;             // mouse position in client coordinates
    int delta;            // MouseWheel
    uint32_t modifiers;   // WindowModifier bits
};

// The window procedure: handles one message.  For Quit it is the procedure
// that ends the run; the pass stops after a Quit message either way.
using WindowProcedure = void (*)(const WindowMessage& message);
void Platform_SetWindowProcedure(WindowProcedure procedure);

// A filter that sees every message before the window procedure and keeps
// the ones it answers true for (an in-window dialog takes the keys while it
// has the focus).  Null removes it.
using MessageFilter = bool (*)(const WindowMessage& message);
void Platform_SetMessageFilter(MessageFilter filter);

// One pass: every pending event goes to the window procedure.  Answers false
// when the pass ended at a Quit message.
bool Platform_ProcessMessages();

// Queues a Quit message for the next pass.
void Platform_PostQuit();
