#pragma once
// A virtual joystick for tests: SDL attaches it as a device like any other,
// so that headless tests read it through the ordinary joystick queries.
#include <cstdint>

// Hat bits as SDL numbers them; a diagonal combines two.
enum SyntheticHat : uint8_t {
    kSyntheticHatCentred = 0,
    kSyntheticHatUp = 1,
    kSyntheticHatRight = 2,
    kSyntheticHatDown = 4,
    kSyntheticHatLeft = 8,
};

// Attaches a virtual joystick with the given numbers of axes, buttons and
// hats (the joystick subsystem is started when needed); answers false when
// SDL refuses.  Only one is kept: attaching again detaches the earlier one.
bool SyntheticJoystick_Attach(int axes, int buttons, int hats);
// Detaches it (nothing when none is attached).
void SyntheticJoystick_Detach();
// Sets an axis to an SDL value -32768..32767, a button down or up, and the
// hat to a set of SyntheticHat bits.  Answer false when there is no such
// control.
bool SyntheticJoystick_SetAxis(int axis, int16_t value);
bool SyntheticJoystick_SetButton(int button, bool down);
bool SyntheticJoystick_SetHat(int hat, uint8_t bits);
