#pragma once
// The two joysticks the game can read, through SDL's joystick layer.  Every
// answer has the form of the desktop platform's joystick records, so that the
// built-ins compute exactly what games were written against: axis positions
// 0..65535 with 32767/32768 as the centre, a word of button bits, and the
// point-of-view hat in hundredths of a degree.
//
// Joystick 0 is the first device SDL lists, joystick 1 the second.  Devices
// are opened on first use and reopened after they are unplugged; SDL's
// joystick subsystem is started on the first query.  A number that names no
// attached device reads as missing: every reader then answers false.
#include <cstddef>
#include <cstdint>

constexpr int kJoystickCount = 2;
// Axes the platform's position record carries: x, y, z, r, u, v.
constexpr int kJoystickAxisCount = 6;
// Buttons the button word carries (one bit each).
constexpr int kJoystickButtonBits = 32;
// The point of view of a centred hat (or of a joystick without one).
constexpr int32_t kJoystickPovCentred = 65535;

// Capability bits of the platform's record: the axes beyond x and y and the hat.
enum JoystickCapability : uint32_t {
    kJoystickHasZ = 1,
    kJoystickHasR = 2,
    kJoystickHasU = 4,
    kJoystickHasV = 8,
    kJoystickHasPov = 16,
    kJoystickPov4Dir = 32,
};

enum class JoystickAxis { X, Y, Z, R, U, V };

// True when joystick number is attached and answers.
bool Joystick_Exists(int number);
// The device's product name, cut to fit size (a NUL always written when size
// is not 0); false, with an empty text, for a missing joystick.
bool Joystick_Name(int number, char* text, size_t size);
// Counts of axes and buttons; 0 for a missing joystick.
int Joystick_AxisCount(int number);
int Joystick_ButtonCount(int number);
// The JoystickCapability bits; 0 for a missing joystick.
uint32_t Joystick_Capabilities(int number);
// One axis position 0..65535.  False for a missing joystick or an axis the
// device does not have.
bool Joystick_ReadAxis(int number, JoystickAxis axis, int32_t* position);
// Bit n set while button n + 1 is down (the first 32 buttons).
bool Joystick_ReadButtons(int number, uint32_t* buttons);
// The hat's direction in hundredths of a degree clockwise from up, or
// kJoystickPovCentred; a joystick without a hat reads as centred.
bool Joystick_ReadPov(int number, int32_t* hundredths);

// Closes the open devices and stops SDL's joystick subsystem (shutdown; the
// next query starts it again).
void Joystick_Shutdown();
