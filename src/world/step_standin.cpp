// Stand-in for what the step needs of a subsystem not built yet: joysticks
// (no joystick is read).  It keeps its place in the step's order.
#include "world/step.h"

// A failed read raises nothing.
void Joystick_Poll() {}
