/*
 * Checks how SDL key events become the virtual key codes and control characters the game receives.
 * The Keysym helper builds each input, which goes through Keys_ToVirtualKey or
 * Keys_ControlCharacter. The table test compares both the code and the extended flag. So a
 * right-hand modifier, an arrow or keypad Enter must differ from its left or main counterpart only
 * in that flag. Each expectation is tagged with the scancode name so that a failing row can be
 * found.
 */
#include <gtest/gtest.h>

#include "platform/keys.h"

namespace {

// One row of the mapping table: the SDL inputs (scancode, keycode, modifier state) and the virtual
// key code and extended flag expected from them.
struct KeyCase {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    Uint16 mod;
    int code;
    bool extended;
};

// Sets only scancode, keycode and modifiers; the value-initialisation zeroes every other field, so
// the mapping cannot be fed leftover data.
SDL_Keysym Keysym(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
    SDL_Keysym key{};
    key.scancode = scancode;
    key.sym = sym;
    key.mod = mod;
    return key;
}

TEST(Keys, SdlKeysBecomeTheVirtualKeyCodesTheGameSees) {
    // Letters follow the keycode, not the scancode. The keypad answers differently with and
    // without KMOD_NUM: KP_8 without Num Lock gives 38, the Up arrow's code, but not extended. An
    // unknown key gives code 0 with no extended flag.
    const KeyCase cases[] = {
        {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 'A', false},
        {SDL_SCANCODE_Z, SDLK_z, KMOD_NONE, 'Z', false},
        // A layout that puts A where Q is: letters follow the layout.
        {SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, 'A', false},
        {SDL_SCANCODE_0, SDLK_0, KMOD_NONE, '0', false},
        {SDL_SCANCODE_9, SDLK_9, KMOD_NONE, '9', false},
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, 112, false},
        {SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, 123, false},
        {SDL_SCANCODE_F13, SDLK_F13, KMOD_NONE, 124, false},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, 37, true},
        {SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, 38, true},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, 39, true},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, 40, true},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_NONE, 16, false},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_NONE, 16, true},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE, 17, false},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_NONE, 17, true},
        {SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE, 18, false},
        {SDL_SCANCODE_RALT, SDLK_RALT, KMOD_NONE, 18, true},
        {SDL_SCANCODE_LGUI, SDLK_LGUI, KMOD_NONE, 91, true},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 13, false},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, 13, true},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, 27, false},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, 32, false},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, 8, false},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, 46, true},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, 96, false},
        {SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM, 97, false},
        {SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_NUM, 105, false},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, 110, false},
        // Without Num Lock the keypad is the navigation block.
        {SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NONE, 35, false},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, 38, false},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NONE, 45, false},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, KMOD_NONE, 106, false},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE, 107, false},
        {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_NONE, 109, false},
        {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, KMOD_NONE, 111, true},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE, 186, false},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, KMOD_NONE, 222, false},
        {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, KMOD_NONE, 0, false},
    };
    // EXPECT rather than ASSERT, so every row is checked even after one fails.
    for (const KeyCase& c : cases) {
        VirtualKeyCode vk = Keys_ToVirtualKey(Keysym(c.scancode, c.sym, c.mod));
        EXPECT_EQ(vk.code, c.code) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(vk.extended, c.extended) << SDL_GetScancodeName(c.scancode);
    }
}

// Only keys that type a control character give a nonzero result: Backspace, Return and Escape give
// 8, 13 and 27, and C gives 3 only while Ctrl is held; plain C gives 0.
TEST(Keys, KeysThatTypeControlCharacters) {
    EXPECT_EQ(Keys_ControlCharacter(Keysym(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE)), 8);
    EXPECT_EQ(Keys_ControlCharacter(Keysym(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE)), 13);
    EXPECT_EQ(Keys_ControlCharacter(Keysym(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE)), 27);
    EXPECT_EQ(Keys_ControlCharacter(Keysym(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL)), 3);
    EXPECT_EQ(Keys_ControlCharacter(Keysym(SDL_SCANCODE_C, SDLK_c, KMOD_NONE)), 0);
}

}  // namespace
