#include "world/step.h"

#include <initializer_list>

#include "foundation/int_math.h"
#include "graphics/graphics.h"
#include "graphics/profiler.h"
#include "resources/event_table.h"
#include "resources/object.h"
#include "resources/options.h"
#include "resources/trigger.h"
#include "services/platform_services.h"
#include "world/active_walk.h"
#include "world/event.h"
#include "world/frame_events.h"
#include "world/game_flow.h"
#include "world/game_room.h"
#include "world/input_state.h"
#include "world/instance.h"
#include "world/instance_collision.h"
#include "world/main_loop.h"
#include "world/command_line.h"
#include "world/main_window.h"
#include "world/room.h"
#include "world/room_draw.h"
#include "world/room_physics.h"
#include "world/step_timelines.h"
#include "world/viewports.h"

namespace {

// The profiler marker around the step's input snapshot and platform tick.
constexpr uint32_t kStepMarkerInputColour = 0xFF00FF00u;
// Keys the keyboard pass looks at: 8 (backspace) to 255.
constexpr int32_t kFirstKey = 8;
constexpr int32_t kLastKey = 255;
constexpr int32_t kNoKey = 0;
constexpr int32_t kAnyKey = 1;
// Mouse event numbers.
constexpr int32_t kMouseNoButton = 3;
constexpr int32_t kMousePressedBase = 3;    // + button: 4 to 6
constexpr int32_t kMouseReleasedBase = 6;   // + button: 7 to 9
constexpr int32_t kMouseEnter = 10;
constexpr int32_t kMouseLeave = 11;
constexpr int32_t kMouseGlobalPressed = 12;
constexpr int32_t kMouseGlobalReleased = 13;
constexpr int32_t kMouseGlobalButtonBase = 49;    // + button: 50 to 52
constexpr int32_t kMouseGlobalPressedBase = 52;   // + button: 53 to 55
constexpr int32_t kMouseGlobalReleasedBase = 55;  // + button: 56 to 58
constexpr int32_t kMouseWheelUp = 60;
constexpr int32_t kMouseWheelDown = 61;
constexpr int32_t kMouseButtons = 3;
// Other event numbers raised by the step.
constexpr int32_t kOtherOutsideRoom = 0;
constexpr int32_t kOtherBoundary = 1;
constexpr int32_t kOtherAnimationEnd = 7;
constexpr int32_t kOtherEndOfPath = 8;
constexpr int32_t kOtherOutsideView = 40;
constexpr int32_t kOtherBoundaryView = 50;

CRoom* Room() { return g_RunRoom; }
bool ChangePending() { return g_RoomChangeCode != kRoomChangeNone; }

void Perform(CInstance* self, CInstance* other, int32_t type, int32_t number) {
    Perform_Event(self, other, self->GetObjectIndex(), type, number);
}

// A live instance of a walked object list: the node is not empty (its
// instance was not deactivated or changed into another object during the
// walk) and the instance is live.
bool LiveNode(const ObjectInstanceList::Node* node, uint64_t stamp) {
    return node->value != nullptr && Step_IsLive(node->value, stamp);
}

// Calls visit for every live instance of one object.  Events may take
// instances out of the list (deactivation, instance_change) or add them; the
// walk keeps the nodes taken out until it ends, so each next node is read
// after the event.
template <typename Visit>
void ForEachLiveOf(int32_t objectIndex, uint64_t stamp, Visit visit) {
    CObject* object = Object_Data(objectIndex);
    if (object == nullptr) return;
    ObjectInstanceList::Walk walk(object->Instances());
    for (ObjectInstanceList::Node* node = object->Instances().Head(); node != nullptr; node = node->next)
        if (LiveNode(node, stamp)) visit(node->value);
}

// Calls visit for every live instance of every object that has the event,
// all under the pass's one stamp.
template <typename Visit>
void ForEachListed(int32_t type, int32_t number, uint64_t stamp, Visit visit) {
    int32_t count = 0;
    const int32_t* objects = Object_EventList(type, number, &count);
    for (int32_t i = 0; i < count; ++i) ForEachLiveOf(objects[i], stamp, visit);
}

// Each object of the list takes a stamp of its own (mouse and joystick
// passes), so an instance created while one object's instances run is seen
// when the next object's run.
template <typename Visit>
void ForEachListedPerObject(int32_t type, int32_t number, Visit visit) {
    int32_t count = 0;
    const int32_t* objects = Object_EventList(type, number, &count);
    for (int32_t i = 0; i < count; ++i) ForEachLiveOf(objects[i], Run_NextEventStamp(), visit);
}

// Every instance of the active list, for a walk that runs no events.
template <typename Visit>
void ForEachActiveQuiet(Visit visit) {
    if (Room() == nullptr) return;
    for (CInstance* instance = Room()->Active().head; instance != nullptr; instance = instance->next) visit(instance);
}

// Every instance of the active list, for a pass whose visits may run
// events: a visit calls walk.BeforeEvent() before each event it runs.
template <typename Visit>
void ForEachActive(Visit visit) {
    if (Room() == nullptr) return;
    ActiveWalk walk(Room()->Active(), ActiveWalk::kFromHead);
    while (CInstance* instance = walk.Next()) visit(instance, walk);
}

// ---- outside and boundary tests ----------------------------------------------------

struct Area {
    float left, top, right, bottom;
};

bool HasCollisionSprite(CInstance* instance) {
    return instance->GetSpriteIndex() >= 0 || instance->GetMaskIndex() >= 0;
}

bool PointOutside(CInstance* instance, const Area& area) {
    return instance->GetX() < area.left || instance->GetX() > area.right || instance->GetY() < area.top ||
           instance->GetY() > area.bottom;
}

bool Outside(CInstance* instance, const Area& area) {
    if (!HasCollisionSprite(instance)) return PointOutside(instance, area);
    return instance->GetBBoxRight() < area.left || instance->GetBBoxLeft() > area.right ||
           instance->GetBBoxBottom() < area.top || instance->GetBBoxTop() > area.bottom;
}

bool CrossesBoundary(CInstance* instance, const Area& area) {
    if (!HasCollisionSprite(instance)) return PointOutside(instance, area);
    return instance->GetBBoxLeft() < area.left || instance->GetBBoxRight() > area.right ||
           instance->GetBBoxTop() < area.top || instance->GetBBoxBottom() > area.bottom;
}

void AreaPass(int32_t number, const Area& area, bool (*test)(CInstance*, const Area&), uint64_t stamp) {
    ForEachListed(EVENT_OTHER, number, stamp, [&](CInstance* instance) {
        if (test(instance, area)) Perform(instance, instance, EVENT_OTHER, number);
    });
}

// ---- mouse --------------------------------------------------------------------------

double g_mouseX = 0, g_mouseY = 0;
double g_mousePreviousX = 0, g_mousePreviousY = 0;

bool MouseIn(CInstance* instance, double x, double y) {
    return InstanceCollision_Point(instance, static_cast<float>(x), static_cast<float>(y), true);
}

// A local mouse event: the instances under the mouse.
void LocalMouseEvent(int32_t number) {
    ForEachListedPerObject(EVENT_MOUSE, number, [&](CInstance* instance) {
        if (MouseIn(instance, g_mouseX, g_mouseY)) Perform(instance, instance, EVENT_MOUSE, number);
    });
}

void GlobalMouseEvent(int32_t number) {
    ForEachListedPerObject(EVENT_MOUSE, number,
                           [&](CInstance* instance) { Perform(instance, instance, EVENT_MOUSE, number); });
}

// ---- collisions -------------------------------------------------------------------------

void MoveBack(CInstance* instance) {
    instance->SetPosition(instance->xprevious, instance->yprevious);
    instance->SetPathPosition(instance->GetPathPositionPrevious());
}

void CollidePair(CInstance* i, CInstance* j) {
    bool solid = i->solid || j->solid;
    if (solid) {
        MoveBack(i);
        MoveBack(j);
    }
    Perform_Event(i, j, i->GetObjectIndex(), EVENT_COLLISION, j->GetObjectIndex());
    Perform_Event(j, i, j->GetObjectIndex(), EVENT_COLLISION, i->GetObjectIndex());
    if (!solid) return;
    for (CInstance* instance : {i, j}) {
        instance->AdvancePath();
        instance->MoveBySpeed();
    }
    if (InstanceCollision_Instance(i, j, true)) {
        MoveBack(i);
        MoveBack(j);
    }
}

void CollideObjects(int32_t a, int32_t b) {
    uint64_t stamp = Run_NextEventStamp();
    CObject* objectA = Object_Data(a);
    CObject* objectB = Object_Data(b);
    if (objectA == nullptr || objectB == nullptr) return;
    ObjectInstanceList::Walk walkA(objectA->Instances());
    ObjectInstanceList::Walk walkB(objectB->Instances());
    for (ObjectInstanceList::Node* n = objectA->Instances().Head(); n != nullptr; n = n->next) {
        for (ObjectInstanceList::Node* m = objectB->Instances().Head(); m != nullptr; m = m->next) {
            // Rechecked for each j: the pair's events may have taken i out.
            if (LiveNode(n, stamp) && LiveNode(m, stamp) && InstanceCollision_Instance(n->value, m->value, true))
                CollidePair(n->value, m->value);
        }
    }
}

// ---- the step -------------------------------------------------------------------------------

using Stage = void (*)();

// The triggers checked at a moment (the moments number as the step kinds
// do): each is one pass over the instances whose objects respond to it,
// checked just before the step events of that moment.
void HandleTriggers(int32_t moment) {
    for (int32_t index = 0; index < Trigger_SlotCount(); ++index) {
        CTrigger* trigger = Trigger_Data(index);
        if (trigger == nullptr || trigger->GetMoment() != moment) continue;
        uint64_t stamp = Run_NextEventStamp();
        ForEachListed(EVENT_TRIGGER, index, stamp, [&](CInstance* instance) {
            if (trigger->Check(instance)) Perform(instance, instance, EVENT_TRIGGER, index);
        });
    }
}

void BeginStep() {
    HandleTriggers(kStepBegin);
    HandleStep(kStepBegin);
}
void NormalStep() {
    HandleTriggers(kStepNormal);
    HandleStep(kStepNormal);
}
void EndStep() {
    HandleTriggers(kStepEnd);
    HandleStep(kStepEnd);
}
bool g_physicsRoom = false;
void Motion() { g_physicsRoom = HandleMotion(); }
void Collisions() {
    if (!g_physicsRoom) HandleCollisions();
}

// The stages between the previous positions and the particles, in order.
const Stage kStages[] = {
    BeginStep, HandleTimelines, HandleAlarms,      HandleKeyboard,    Joystick_Poll, HandleMouse,
    NormalStep, Motion,         HandleOtherEvents, HandleAsyncEvents, Collisions,    EndStep,
};

bool FrozenByLostFocus() { return Game_Options().freezeOnLostFocus && !Window_IsActive(); }

}  // namespace

bool Step_IsLive(const CInstance* instance, uint64_t stamp) {
    return !instance->markedForDeletion && instance->creationStamp <= stamp;
}

void Step_EventPass(int32_t type, int32_t number) {
    uint64_t stamp = Run_NextEventStamp();
    ForEachListed(type, number, stamp, [&](CInstance* instance) { Perform(instance, instance, type, number); });
}

void HandleStep(int32_t kind) { Step_EventPass(EVENT_STEP, kind); }

namespace {

// Moments with times in [old, new) forward, in ascending order.
void TimelineForward(CInstance* instance, int32_t timeline, const int32_t* times, int32_t count) {
    double old = instance->timeline_position;
    int32_t first = 0;
    while (first < count && times[first] < old) ++first;
    instance->timeline_position = static_cast<float>(old + instance->timeline_speed);
    int32_t last = first;
    while (last < count && times[last] < instance->timeline_position) ++last;
    for (int32_t m = first; m < last; ++m) Perform_Event_Timeline(instance, instance, timeline, m);
    // A moment may have cleared moments or deleted the timeline: look again.
    if (!StepTimeline_Moments(timeline, &times, &count) || count < 1) return;
    if (instance->timeline_loop && instance->timeline_position > times[count - 1]) instance->timeline_position = 0;
}

// Moments with times in (new, old] backward, in descending order.
void TimelineBackward(CInstance* instance, int32_t timeline, const int32_t* times, int32_t count) {
    double old = instance->timeline_position;
    int32_t high = count - 1;
    while (high >= 0 && times[high] > old) --high;
    instance->timeline_position = static_cast<float>(old + instance->timeline_speed);
    int32_t low = high;
    while (low >= 0 && times[low] > instance->timeline_position) --low;
    for (int32_t m = high; m > low; --m) Perform_Event_Timeline(instance, instance, timeline, m);
    if (!StepTimeline_Moments(timeline, &times, &count) || count < 1) return;
    if (instance->timeline_loop && instance->timeline_position < 0)
        instance->timeline_position = static_cast<float>(times[count - 1]);
}

}  // namespace

void HandleTimelines() {
    uint64_t stamp = Run_NextEventStamp();
    // Most games run no time line: then the walk would find nothing to do.
    if (decltype(CInstance::timeline_running)::SetCount() == 0) return;
    ForEachActive([&](CInstance* instance, ActiveWalk& walk) {
        const int32_t* times = nullptr;
        int32_t count = 0;
        int32_t timeline = instance->timeline_index;
        if (!Step_IsLive(instance, stamp) || !instance->timeline_running || instance->timeline_speed == 0) return;
        if (!StepTimeline_Moments(timeline, &times, &count) || count < 1) return;
        walk.BeforeEvent();
        if (instance->timeline_speed > 0) {
            TimelineForward(instance, timeline, times, count);
        } else {
            TimelineBackward(instance, timeline, times, count);
        }
    });
}

// One stamp for all twelve alarms.  An alarm counts down only on instances
// whose object has that alarm's event.
void HandleAlarms() {
    uint64_t stamp = Run_NextEventStamp();
    for (int32_t a = 0; a < kAlarmCount; ++a) {
        ForEachListed(EVENT_ALARM, a, stamp, [&](CInstance* instance) {
            int32_t alarm = instance->GetAlarm(a);
            if (alarm < 0) return;
            instance->SetAlarm(a, alarm - 1);
            if (alarm - 1 == 0) Perform(instance, instance, EVENT_ALARM, a);
        });
    }
}

void HandleKeyboard() {
    bool anyHeld = false, anyPressed = false, anyReleased = false;
    for (int32_t k = kFirstKey; k <= kLastKey; ++k) {
        if (IO_KeyHeld(k) || IO_KeyPressed(k)) {
            anyHeld = true;
            Step_EventPass(EVENT_KEYBOARD, k);
            if (IO_KeyPressed(k)) {
                anyPressed = true;
                Step_EventPass(EVENT_KEYPRESS, k);
            }
        }
        if (IO_KeyReleased(k)) {
            anyReleased = true;
            Step_EventPass(EVENT_KEYRELEASE, k);
        }
    }
    Step_EventPass(EVENT_KEYBOARD, anyHeld ? kAnyKey : kNoKey);
    Step_EventPass(EVENT_KEYPRESS, anyPressed ? kAnyKey : kNoKey);
    Step_EventPass(EVENT_KEYRELEASE, anyReleased ? kAnyKey : kNoKey);
}

void HandleMouse() {
    // The window's focus stands for the window procedure's has-the-mouse flag.
    if (!Window_IsActive()) return;
    g_mousePreviousX = g_mouseX;
    g_mousePreviousY = g_mouseY;
    g_mouseX = GR_Views_Mouse_Get_X(0);
    g_mouseY = GR_Views_Mouse_Get_Y(0);
    bool anyButton = false;
    for (int32_t button = 1; button <= kMouseButtons; ++button) {
        if (!IO_MouseHeld(button, 0) && !IO_MousePressed(button, 0)) continue;
        anyButton = true;
        LocalMouseEvent(button - 1);
        GlobalMouseEvent(kMouseGlobalButtonBase + button);
    }
    if (!anyButton) LocalMouseEvent(kMouseNoButton);
    for (int32_t button = 1; button <= kMouseButtons; ++button) {
        if (!IO_MousePressed(button, 0)) continue;
        LocalMouseEvent(kMousePressedBase + button);
        GlobalMouseEvent(kMouseGlobalPressed);
        GlobalMouseEvent(kMouseGlobalPressedBase + button);
    }
    for (int32_t button = 1; button <= kMouseButtons; ++button) {
        if (!IO_MouseReleased(button, 0)) continue;
        LocalMouseEvent(kMouseReleasedBase + button);
        GlobalMouseEvent(kMouseGlobalReleased);
        GlobalMouseEvent(kMouseGlobalReleasedBase + button);
    }
    ForEachListedPerObject(EVENT_MOUSE, kMouseEnter, [&](CInstance* instance) {
        if (MouseIn(instance, g_mouseX, g_mouseY) && !MouseIn(instance, g_mousePreviousX, g_mousePreviousY))
            Perform(instance, instance, EVENT_MOUSE, kMouseEnter);
    });
    ForEachListedPerObject(EVENT_MOUSE, kMouseLeave, [&](CInstance* instance) {
        if (!MouseIn(instance, g_mouseX, g_mouseY) && MouseIn(instance, g_mousePreviousX, g_mousePreviousY))
            Perform(instance, instance, EVENT_MOUSE, kMouseLeave);
    });
    if (IO_WheelUpOf(0)) GlobalMouseEvent(kMouseWheelUp);
    if (IO_WheelDownOf(0)) GlobalMouseEvent(kMouseWheelDown);
}

bool HandleMotion() {
    if (Room() == nullptr) return false;
    if (RoomPhysics_HasWorld(Room())) {
        RoomPhysics_Step(Room());
        return true;
    }
    uint64_t stamp = Run_NextEventStamp();
    ForEachActive([&](CInstance* instance, ActiveWalk& walk) {
        instance->ApplyFrictionGravity();
        if (instance->AdvancePath() && instance->creationStamp <= stamp) {
            walk.BeforeEvent();
            Perform(instance, instance, EVENT_OTHER, kOtherEndOfPath);
        }
        instance->MoveBySpeed();
    });
    return false;
}

void HandleOtherEvents() {
    CRoom* room = Room();
    if (room == nullptr) return;
    Area whole = {0, 0, static_cast<float>(room->width), static_cast<float>(room->height)};
    AreaPass(kOtherOutsideRoom, whole, Outside, Run_NextEventStamp());
    AreaPass(kOtherBoundary, whole, CrossesBoundary, Run_NextEventStamp());
    // The view sub-passes: every outside-view event, then every boundary-view
    // event, one stamp for each sub-pass.
    struct ViewPass {
        int32_t base;
        bool (*test)(CInstance*, const Area&);
    };
    for (ViewPass pass : {ViewPass{kOtherOutsideView, Outside}, ViewPass{kOtherBoundaryView, CrossesBoundary}}) {
        uint64_t stamp = Run_NextEventStamp();
        for (int32_t k = 0; room->viewsEnabled && k < kRoomLayers; ++k) {
            const RoomView& view = room->views[k];
            if (!view.visible) continue;
            // The far edges in 64 bits: the view variables may hold any int.
            Area area = {static_cast<float>(view.xview), static_cast<float>(view.yview),
                         static_cast<float>(int64_t{view.xview} + view.wview),
                         static_cast<float>(int64_t{view.yview} + view.hview)};
            AreaPass(pass.base + k, area, pass.test, stamp);
        }
    }
}

void HandleCollisions() {
    int32_t count = 0;
    const int32_t* pairs = Object_CollisionPairs(&count);
    for (int32_t p = 0; p < count; ++p) CollideObjects(pairs[2 * p], pairs[2 * p + 1]);
}

void HandleAnimation() {
    ForEachActive([](CInstance* instance, ActiveWalk& walk) {
        if (!instance->AdvanceAnimation()) return;
        // Most objects have no such event (and an instance without a sprite
        // comes to the end every step): the walk need not copy for them.
        if (!FrameEvents_ObjectHas(instance->GetObjectIndex(), kFrameEventAnimationEnd)) return;
        walk.BeforeEvent();
        Perform(instance, instance, EVENT_OTHER, kOtherAnimationEnd);
    });
}

void DoAStep() {
    Profile_Begin(kStepMarkerInputColour, "IO&Kibo");
    IO_StartStep();
    PlatformServices_Tick();
    Profile_End();
    if (FrozenByLostFocus()) return;
    ForEachActiveQuiet([](CInstance* instance) { instance->SavePreviousPosition(); });
    for (Stage stage : kStages) {
        stage();
        if (ChangePending()) return;
    }
    ParticleSystem_UpdateAll();
    if (Room() != nullptr) {
        Room()->RemoveMarkedInstances();
        if (g_DrawFlag) Room_Draw(Room());
        Room()->ScrollBackgrounds();
    }
    HandleAnimation();
    g_StepCounter = int_math::AddWrap32(g_StepCounter, 1);  // a saved game may hold INT_MAX
    if (g_RunSettings.debugMode) Debug_Update();
}
