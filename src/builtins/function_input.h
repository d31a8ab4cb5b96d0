#pragma once
// The keyboard, mouse and joystick built-ins of the interaction family:
// queries over the step's input state (keyboard_check, mouse_check_button and
// their pressed/released forms), the direct and simulated keys, the key map,
// the clears and waits, and the two joysticks.  InitInteractionFunctions
// (function_interaction.cpp) enters them.
//
// Keys are the desktop platform's virtual-key codes 0..255 (37 the left
// arrow, 65 A, ...); key 0 stands for "no key" and key 1 for "any key" in the
// step queries.  Mouse buttons are 1 left, 2 right, 3 middle; -1 stands for
// any button and 0 for none.
#include <cstdint>
#include <span>

#include "builtins/function_math.h"

// The handler signature of every built-in of these files.
#define INPUT_HANDLER(name)                                                                              \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/,             \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

constexpr int32_t kKeyNone = 0;
constexpr int32_t kKeyAny = 1;
constexpr int32_t kMouseButtonNone = 0;
constexpr int32_t kMouseButtonAny = -1;

// The mouse button test shared with the device_mouse_check_button* built-ins:
// held, pressed this step or released this step, for one mouse device.
enum class MouseButtonState { Held, Pressed, Released };
bool Input_MouseButtonTest(MouseButtonState state, int32_t device, int32_t button);

// The registration rows, in the order the family enters them.
std::span<const MathFamilyEntry> Input_KeyboardMouseFunctions();
std::span<const MathFamilyEntry> Input_JoystickFunctions();

// ---- joystick arithmetic (function_input_joystick.cpp) ---------------------
// Positions are the platform's 0..65535 (platform/joystick.h).

// The numeric-keypad key of the stick's direction: 97 + column + 3 * row, so
// 101 is the centre, 103 up-right and 97 down-left.
int32_t Joystick_DirectionKey(int32_t x, int32_t y);
// An axis position scaled to -1..1 (position / 32767 - 1).
double Joystick_AxisUnit(int32_t position);
// The point of view in degrees, or -1 when it is centred (above 360 degrees).
double Joystick_PovDegrees(int32_t hundredths);
