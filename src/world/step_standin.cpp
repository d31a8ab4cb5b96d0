// Stand-ins for what the step needs of subsystems not built yet: joysticks
// (no joystick is read) and the HTTP request list.  Each keeps its place in
// the step's order.
#include "services/platform_services.h"
#include "world/step.h"

// A failed read raises nothing.
void Joystick_Poll() {}

// The in-app purchase results are real; the HTTP requests join here.
void HandleAsyncEvents() { IAP_DispatchEvents(); }
