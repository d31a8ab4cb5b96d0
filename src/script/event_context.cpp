/*
 * The current-event globals, all zero until the dispatcher sets them.
 */
#include "script/event_context.h"

EventContext g_eventContext = {0, 0, 0, 0};
