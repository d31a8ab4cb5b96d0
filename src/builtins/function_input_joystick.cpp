// The joystick built-ins: two joysticks read through the platform's joystick
// records (platform/joystick.h); a joystick that cannot be read answers the
// "missing" value of each query.
#include <cstdint>

#include "builtins/function_input.h"
#include "platform/joystick.h"

namespace {

// The argument that selects the second joystick; any other selects the first.
constexpr int32_t kSecondJoystickArgument = 2;
// Where the stick counts as pushed: below the low mark or above the high
// one (positions 0..65535).
constexpr int32_t kStickLowMark = 20000;
constexpr int32_t kStickHighMark = 44000;
// Keypad 1, the bottom-left key; the keypad's rows run bottom to top.
constexpr int32_t kKeypadBottomLeft = 97;
constexpr int32_t kKeypadCentre = 101;
constexpr double kAxisHalfRange = 32767.0;
constexpr double kPovHundredths = 100.0;
constexpr double kPovFullCircle = 360.0;
constexpr double kPovCentred = -1.0;
// A name longer than this is cut.
constexpr size_t kJoystickNameSize = 260;

int JoystickNumber(int32_t argc, const ScriptValue* args) {
    return MathArg_Nearest(argc, args, 0) == kSecondJoystickArgument ? 1 : 0;
}

int32_t StickBand(int32_t position) {
    if (position < kStickLowMark) return 0;
    return position > kStickHighMark ? 2 : 1;
}

INPUT_HANDLER(F_JoystickExists) { ScriptValue_SetReal(result, Joystick_Exists(JoystickNumber(argc, args)) ? 1 : 0); }

INPUT_HANDLER(F_JoystickName) {
    char name[kJoystickNameSize];
    Joystick_Name(JoystickNumber(argc, args), name, sizeof name);
    ScriptValue_SetString(result, name);
}

INPUT_HANDLER(F_JoystickAxes) { ScriptValue_SetReal(result, Joystick_AxisCount(JoystickNumber(argc, args))); }
INPUT_HANDLER(F_JoystickButtons) { ScriptValue_SetReal(result, Joystick_ButtonCount(JoystickNumber(argc, args))); }

INPUT_HANDLER(F_JoystickHasPov) {
    // The point-of-view capability itself: a stick with only extra axes has no hat.
    ScriptValue_SetReal(result, (Joystick_Capabilities(JoystickNumber(argc, args)) & kJoystickHasPov) != 0 ? 1 : 0);
}

INPUT_HANDLER(F_JoystickDirection) {
    int number = JoystickNumber(argc, args);
    int32_t x = 0;
    int32_t y = 0;
    bool read = Joystick_ReadAxis(number, JoystickAxis::X, &x) && Joystick_ReadAxis(number, JoystickAxis::Y, &y);
    ScriptValue_SetReal(result, read ? Joystick_DirectionKey(x, y) : kKeypadCentre);
}

INPUT_HANDLER(F_JoystickCheckButton) {
    int32_t button = MathArg_Nearest(argc, args, 1);
    uint32_t word = 0;
    if (button < 1 || button > kJoystickButtonBits) return;
    if (!Joystick_ReadButtons(JoystickNumber(argc, args), &word)) return;
    ScriptValue_SetReal(result, (word >> (button - 1)) & 1u);
}

// One handler per axis, as the table enters them.
template <JoystickAxis kAxis>
INPUT_HANDLER(F_JoystickAxisPos) {
    int32_t position = 0;
    if (!Joystick_ReadAxis(JoystickNumber(argc, args), kAxis, &position)) return;
    ScriptValue_SetReal(result, Joystick_AxisUnit(position));
}

INPUT_HANDLER(F_JoystickPov) {
    int32_t hundredths = kJoystickPovCentred;
    bool read = Joystick_ReadPov(JoystickNumber(argc, args), &hundredths);
    ScriptValue_SetReal(result, read ? Joystick_PovDegrees(hundredths) : kPovCentred);
}

constexpr MathFamilyEntry kJoystickFunctions[] = {
    {"joystick_exists", F_JoystickExists, 1},
    {"joystick_name", F_JoystickName, 1},
    {"joystick_axes", F_JoystickAxes, 1},
    {"joystick_buttons", F_JoystickButtons, 1},
    {"joystick_has_pov", F_JoystickHasPov, 1},
    {"joystick_direction", F_JoystickDirection, 1},
    {"joystick_check_button", F_JoystickCheckButton, 2},
    {"joystick_xpos", F_JoystickAxisPos<JoystickAxis::X>, 1},
    {"joystick_ypos", F_JoystickAxisPos<JoystickAxis::Y>, 1},
    {"joystick_zpos", F_JoystickAxisPos<JoystickAxis::Z>, 1},
    {"joystick_rpos", F_JoystickAxisPos<JoystickAxis::R>, 1},
    {"joystick_upos", F_JoystickAxisPos<JoystickAxis::U>, 1},
    {"joystick_vpos", F_JoystickAxisPos<JoystickAxis::V>, 1},
    {"joystick_pov", F_JoystickPov, 1},
};

}  // namespace

int32_t Joystick_DirectionKey(int32_t x, int32_t y) {
    int32_t column = StickBand(x);
    int32_t row = 2 - StickBand(y);  // a high y is down: the keypad's bottom row
    return kKeypadBottomLeft + column + 3 * row;
}

double Joystick_AxisUnit(int32_t position) { return position / kAxisHalfRange - 1.0; }

double Joystick_PovDegrees(int32_t hundredths) {
    double degrees = hundredths / kPovHundredths;
    return degrees > kPovFullCircle ? kPovCentred : degrees;
}

std::span<const MathFamilyEntry> Input_JoystickFunctions() { return kJoystickFunctions; }
