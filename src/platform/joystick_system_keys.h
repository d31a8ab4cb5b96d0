#pragma once
// The system's own keyboard state that a few built-ins query or change
// directly, beside the joystick access: the Num Lock toggle.  It is the
// system's state, not the game's: it passes through neither the key map nor
// the step's input state.

// True while Num Lock is on.
bool SystemKeys_NumLockOn();
// Switches Num Lock on or off.  The key press that goes with it on a real
// keyboard is the caller's to deliver.
void SystemKeys_SetNumLock(bool on);
