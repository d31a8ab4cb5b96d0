/*
 * Translates an SDL keysym in three passes, each consulted only when the one before gives VK_NONE.
 * The first takes the layout's letter. The second computes codes from contiguous scancode ranges
 * (letters by position, digits, F-keys, keypad). The third looks single keys up in a table.
 * Keys_ControlCharacter separately gives the character code that a key yields without a text
 * event.
 */
#include "platform/keys.h"

#include <cstddef>

namespace {

struct ScancodeEntry {
    SDL_Scancode scancode;
    int code;
    bool extended;
};

// Keys whose code does not follow from a range (letters, digits, F-keys and
// the keypad digits are computed below).
constexpr ScancodeEntry kScancodeTable[] = {
    {SDL_SCANCODE_BACKSPACE, 8, false},     {SDL_SCANCODE_TAB, 9, false},
    {SDL_SCANCODE_CLEAR, 12, false},        {SDL_SCANCODE_RETURN, 13, false},
    {SDL_SCANCODE_LSHIFT, 16, false},       {SDL_SCANCODE_RSHIFT, 16, true},
    {SDL_SCANCODE_LCTRL, 17, false},        {SDL_SCANCODE_RCTRL, 17, true},
    {SDL_SCANCODE_LALT, 18, false},         {SDL_SCANCODE_RALT, 18, true},
    {SDL_SCANCODE_PAUSE, 19, false},        {SDL_SCANCODE_CAPSLOCK, 20, false},
    {SDL_SCANCODE_ESCAPE, 27, false},       {SDL_SCANCODE_SPACE, 32, false},
    {SDL_SCANCODE_PAGEUP, 33, true},        {SDL_SCANCODE_PAGEDOWN, 34, true},
    {SDL_SCANCODE_END, 35, true},           {SDL_SCANCODE_HOME, 36, true},
    {SDL_SCANCODE_LEFT, 37, true},          {SDL_SCANCODE_UP, 38, true},
    {SDL_SCANCODE_RIGHT, 39, true},         {SDL_SCANCODE_DOWN, 40, true},
    {SDL_SCANCODE_SELECT, 41, false},       {SDL_SCANCODE_EXECUTE, 43, false},
    {SDL_SCANCODE_PRINTSCREEN, 44, true},   {SDL_SCANCODE_INSERT, 45, true},
    {SDL_SCANCODE_DELETE, 46, true},        {SDL_SCANCODE_HELP, 47, false},
    {SDL_SCANCODE_LGUI, 91, true},          {SDL_SCANCODE_RGUI, 92, true},
    {SDL_SCANCODE_APPLICATION, 93, true},   {SDL_SCANCODE_SLEEP, 95, false},
    {SDL_SCANCODE_KP_MULTIPLY, 106, false}, {SDL_SCANCODE_KP_PLUS, 107, false},
    {SDL_SCANCODE_KP_MINUS, 109, false},    {SDL_SCANCODE_KP_DIVIDE, 111, true},
    {SDL_SCANCODE_KP_ENTER, 13, true},      {SDL_SCANCODE_NUMLOCKCLEAR, 144, true},
    {SDL_SCANCODE_SCROLLLOCK, 145, false},  {SDL_SCANCODE_SEMICOLON, 186, false},
    {SDL_SCANCODE_EQUALS, 187, false},      {SDL_SCANCODE_COMMA, 188, false},
    {SDL_SCANCODE_MINUS, 189, false},       {SDL_SCANCODE_PERIOD, 190, false},
    {SDL_SCANCODE_SLASH, 191, false},       {SDL_SCANCODE_GRAVE, 192, false},
    {SDL_SCANCODE_LEFTBRACKET, 219, false}, {SDL_SCANCODE_BACKSLASH, 220, false},
    {SDL_SCANCODE_RIGHTBRACKET, 221, false}, {SDL_SCANCODE_APOSTROPHE, 222, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 226, false},
};

// Codes of the keypad keys 1..9, 0 and the decimal point while Num Lock is
// off: they act as the navigation block (End, Down, Page Down, ...).
constexpr int kKeypadNavigation[11] = {35, 40, 34, 37, 12, 39, 36, 38, 33, 45, 46};
// The ranges below count from these codes: keypad 0 is 96 with 1..9 following it, F1..F12 are
// 112..123, and F13..F24 are 124..135.
constexpr int kVkNumpad0 = 96;
constexpr int kVkDecimal = 110;
constexpr int kVkF1 = 112;
constexpr int kVkF13 = 124;

// Letters come from the layout's symbol, so the key that types 'z' yields 'A' + 25 = 90 wherever
// it sits on the board.
VirtualKeyCode FromLayoutKey(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return {static_cast<int>('A' + (sym - SDLK_a)), false};
    return {VK_NONE, false};
}

VirtualKeyCode FromRanges(SDL_Scancode sc, Uint16 mod) {
    // Letters are reached here only when the layout's symbol is not a Latin letter, and then the
    // physical position decides.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return {'A' + (sc - SDL_SCANCODE_A), false};
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return {'1' + (sc - SDL_SCANCODE_1), false};
    if (sc == SDL_SCANCODE_0) return {'0', false};
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return {kVkF1 + (sc - SDL_SCANCODE_F1), false};
    // SDL numbers F13..F24 apart from F1..F12, hence the second range.
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return {kVkF13 + (sc - SDL_SCANCODE_F13), false};
    bool numLock = (mod & KMOD_NUM) != 0;
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_PERIOD) {
        int index = sc - SDL_SCANCODE_KP_1;  // 1..9, then 0, then the point
        // Without Num Lock the index picks a navigation code: keypad 7 (index 6) gives 36, as Home
        // does in the table, and keypad 0 (index 9) gives 45.
        if (!numLock) return {kKeypadNavigation[index], false};
        // With Num Lock, keypad 7 gives 96 + 1 + 6 = 103, keypad 0 gives 96 and the point gives
        // 110.
        if (index < 9) return {kVkNumpad0 + 1 + index, false};
        return {index == 9 ? kVkNumpad0 : kVkDecimal, false};
    }
    return {VK_NONE, false};
}

}  // namespace

VirtualKeyCode Keys_ToVirtualKey(const SDL_Keysym& key) {
    VirtualKeyCode layout = FromLayoutKey(key.sym);
    if (layout.code != VK_NONE) return layout;
    VirtualKeyCode ranged = FromRanges(key.scancode, key.mod);
    if (ranged.code != VK_NONE) return ranged;
    // Linear search of the remaining keys; a scancode found in none of the three passes reads as
    // VK_NONE.
    for (const ScancodeEntry& entry : kScancodeTable) {
        // Left and right Shift, Ctrl and Alt share one code here and differ only in extended.
        if (entry.scancode == key.scancode) return {entry.code, entry.extended};
    }
    return {VK_NONE, false};
}

int Keys_ControlCharacter(const SDL_Keysym& key) {
    switch (key.scancode) {
        case SDL_SCANCODE_BACKSPACE: return 8;
        case SDL_SCANCODE_TAB: return 9;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return 13;
        case SDL_SCANCODE_ESCAPE: return 27;
        default: break;
    }
    // Control letters follow the layout's symbol: Ctrl+C gives 1 + ('c' - 'a') = 3.
    bool ctrl = (key.mod & KMOD_CTRL) != 0;
    if (ctrl && key.sym >= SDLK_a && key.sym <= SDLK_z) return 1 + (key.sym - SDLK_a);
    return 0;
}
