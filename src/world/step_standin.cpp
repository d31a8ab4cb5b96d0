// Stand-ins for the stages of the step whose subsystems are not built yet:
// timelines (no timeline resources), joysticks (no joystick reading) and
// the HTTP request list.  Each keeps its place in the step's order.
#include "services/platform_services.h"
#include "world/step.h"

void HandleTimelines() {}

// No joystick is read yet: a failed read raises nothing.
void Joystick_Poll() {}

// The in-app purchase results are real; the HTTP requests join here.
void HandleAsyncEvents() { IAP_DispatchEvents(); }
