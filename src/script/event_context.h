#pragma once
// The current-event globals: which event of which object (or which timeline
// step) is running, and which action of it.  The event dispatcher sets them
// around every event it runs and restores them afterwards; the run-time error
// reporter and the built-in variables event_type, event_number, event_object
// and event_action read them.
#include <cstdint>

// The event type that marks a timeline moment: number is then the step and
// object the timeline's index.
constexpr int32_t kTimelineEventType = 100000;

struct EventContext {
    int32_t type;    // event type, or kTimelineEventType
    int32_t number;  // event number; the step of a timeline moment
    int32_t object;  // the object the event was found in; the timeline's index
    int32_t action;  // the action being compiled or run (0-based)
};

// Save it by value, set it, run the event, assign the saved copy back.
extern EventContext g_eventContext;
