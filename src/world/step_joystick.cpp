// The step's joystick pass: the two joysticks' sticks and first eight buttons
// raise mouse events (type 6) on every live instance of the objects that
// have them, without any position test.
#include <cstdint>

#include "platform/joystick.h"
#include "resources/event_table.h"
#include "resources/object.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/main_loop.h"
#include "world/step.h"

namespace {

// Where the stick counts as pushed (positions 0..65535).
constexpr int32_t kStickLowMark = 20000;
constexpr int32_t kStickHighMark = 44000;
// Buttons that raise events.
constexpr int32_t kEventButtons = 8;

// The event numbers of one joystick: left, right, up, down, then buttons 1..8.
struct JoystickEvents {
    int32_t left, right, up, down, firstButton;
};
constexpr JoystickEvents kEvents[kJoystickCount] = {{16, 17, 18, 19, 21}, {31, 32, 33, 34, 36}};

// Each object of the event's list takes a stamp of its own, so an instance
// created while one object's instances run is seen when the next object's run.
void RaiseJoystickEvent(int32_t number) {
    int32_t count = 0;
    const int32_t* objects = Object_EventList(EVENT_MOUSE, number, &count);
    for (int32_t i = 0; i < count; ++i) {
        uint64_t stamp = Run_NextEventStamp();
        CObject* object = Object_Data(objects[i]);
        if (object == nullptr) continue;
        ObjectInstanceList::Walk walk(object->Instances());
        for (ObjectInstanceList::Node* node = object->Instances().Head(); node != nullptr; node = node->next) {
            CInstance* instance = node->value;
            if (instance == nullptr || !Step_IsLive(instance, stamp)) continue;
            Perform_Event(instance, instance, instance->GetObjectIndex(), EVENT_MOUSE, number);
        }
    }
}

void PollOne(int number, const JoystickEvents& events) {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t buttons = 0;
    // A joystick that cannot be read raises nothing.
    if (!Joystick_ReadAxis(number, JoystickAxis::X, &x) || !Joystick_ReadAxis(number, JoystickAxis::Y, &y) ||
        !Joystick_ReadButtons(number, &buttons)) {
        return;
    }
    if (x < kStickLowMark) RaiseJoystickEvent(events.left);
    if (x > kStickHighMark) RaiseJoystickEvent(events.right);
    if (y < kStickLowMark) RaiseJoystickEvent(events.up);
    if (y > kStickHighMark) RaiseJoystickEvent(events.down);
    for (int32_t button = 0; button < kEventButtons; ++button) {
        if ((buttons >> button) & 1u) RaiseJoystickEvent(events.firstButton + button);
    }
}

}  // namespace

void Joystick_Poll() {
    for (int number = 0; number < kJoystickCount; ++number) PollOne(number, kEvents[number]);
}
