#pragma once
// The game sees every key as the virtual-key code of the original desktop
// platform (65 for A, 37 for the left arrow, 160 for the left Shift...), so
// games, key maps and recordings keep working unchanged on SDL.
#include <SDL2/SDL_keyboard.h>

// Virtual-key codes the window procedure handles by name.
enum VirtualKey : int {
    VK_NONE = 0,
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,  // Alt
    VK_ESCAPE = 27,
    VK_F4 = 115,
    VK_LWIN = 91,
    VK_RWIN = 92,
    VK_LSHIFT = 160,
    VK_RSHIFT = 161,
    VK_LCONTROL = 162,
    VK_RCONTROL = 163,
    VK_LMENU = 164,
    VK_RMENU = 165,
};

// One key as the game sees it: the generic code (16 for either Shift) and
// whether it is the right-hand or extended one of a pair.
struct VirtualKeyCode {
    int code;       // 1..254, or VK_NONE for a key the game does not know
    bool extended;  // right Shift/Ctrl/Alt, keypad Enter, navigation block
};

// Translates an SDL key.  Letters follow the keyboard layout (as the desktop
// platform's codes do); every other key follows its physical position.  The
// keypad gives its digit codes only while Num Lock is on.
VirtualKeyCode Keys_ToVirtualKey(const SDL_Keysym& key);

// The character code that a key produces by itself on the desktop platform
// (Backspace 8, Tab 9, Enter 13, Escape 27, Ctrl+letter 1..26), which SDL's
// text events never carry; 0 for any other key.
int Keys_ControlCharacter(const SDL_Keysym& key);
