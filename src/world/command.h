#pragma once
// The command layer: the operations on the world that the game built-ins and
// the drag-and-drop actions share.  Each caller converts its arguments and
// calls one of these; the errors they find go to the run-time error reporter
// here, so every caller words them the same.
//
// Rooms and the game are never changed here directly: the room commands only
// set the room-change code, and the frame carries the change out after the
// step.
//
// Target selectors (every query): -3 all instances of the current room's
// active list; 100000 and above one instance by id; 0 .. 99999 the instances
// of that object and of its descendants.  Instances marked as destroyed are
// never selected.
#include <cstdint>
#include <type_traits>

class CInstance;

// Selector values.
constexpr int32_t kTargetSelf = -1;
constexpr int32_t kTargetOther = -2;
constexpr int32_t kTargetAll = -3;
constexpr int32_t kTargetNoone = -4;
// Ids from here on name instances; below it, object indices.
constexpr int32_t kFirstInstanceId = 100000;
// Steps of a move to or out of contact when no positive maximum is given.
constexpr int32_t kMoveContactDefaultSteps = 1000;
// The error texts are built in one buffer of this size.
constexpr int32_t kCommandMessageSize = 512;

// ---- selection ----------------------------------------------------------------

// Visits the selected instances in list order until `visit` answers false.
// The walk is over a snapshot, so the visitor may create, destroy, deactivate
// or change instances; one destroyed or deactivated before its turn is
// passed over.
using CommandVisitor = bool (*)(CInstance* instance, void* context);
void Command_ForEachSelected(int32_t target, CommandVisitor visit, void* context);
// The same for a lambda or other callable taking CInstance* and answering bool.
template <typename F>
void Command_ForEach(int32_t target, F&& visit) {
    using Visitor = std::remove_reference_t<F>;
    Command_ForEachSelected(
        target, [](CInstance* instance, void* context) { return (*static_cast<Visitor*>(context))(instance); },
        const_cast<void*>(static_cast<const void*>(&visit)));
}
// True when the instance exists and is not marked as destroyed.
bool Command_IsLive(const CInstance* instance);

// ---- instances ----------------------------------------------------------------

// A new instance of the object in the current room with the next id; its
// create event runs at once.  Null (after "Creating instance for
// non-existing object: N") when the object does not exist, or when there is
// no room.
CInstance* Command_CreateInstance(int32_t object, float x, float y);
// Runs the destroy event once and marks the instance; the step removes it.
void Command_DestroyInstance(CInstance* instance);
// Turns the instance into another object, with the destroy and create
// events when `performEvents`.
void Command_ChangeInstance(CInstance* instance, int32_t object, bool performEvents);
void Command_SetSprite(CInstance* instance, int32_t sprite);
// A new depth; an instance of the current room moves in its active list so
// that the list stays in depth order (any other instance only stores it).
void Command_SetDepth(CInstance* instance, float depth);
void Command_SetCreateDone(CInstance* instance);

// ---- rooms and the game (the room-change code only) ----------------------------

void Command_GotoRoom(int32_t index);
void Command_PreviousRoom();
void Command_NextRoom();
void Command_RestartRoom();
void Command_EndGame();
void Command_RestartGame();

// ---- motion -----------------------------------------------------------------

void Command_Snap(CInstance* instance, double hsnap, double vsnap);
void Command_Wrap(CInstance* instance, bool horizontal, bool vertical);
void Command_MoveTowardsPoint(CInstance* instance, float x, float y, float speed);
// Moves by whole steps in a direction while the place ahead is free.
void Command_MoveContact(CInstance* caller, double direction, double maximum, bool all);
void Command_MoveOutside(CInstance* caller, double direction, double maximum, bool all);
void Command_Bounce(CInstance* caller, bool precise, bool all);

// ---- queries: the first selected instance that passes, or null ----------------

CInstance* Command_CollisionPoint(CInstance* caller, float x, float y, int32_t target, bool precise, bool notMe);
CInstance* Command_CollisionRectangle(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe);
CInstance* Command_CollisionEllipse(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe);
CInstance* Command_CollisionLine(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe);
CInstance* Command_InstancePosition(float x, float y, int32_t target);
bool Command_PositionTest(float x, float y, int32_t target);
CInstance* Command_InstancePlace(CInstance* caller, float x, float y, int32_t target);
bool Command_PlaceMeeting(CInstance* caller, float x, float y, int32_t target);
int32_t Command_InstanceNumber(int32_t target);
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);

// ---- place tests (the caller is put back afterwards) ---------------------------

bool Command_PlaceEmpty(CInstance* caller, float x, float y);
bool Command_PlaceFree(CInstance* caller, float x, float y);
bool Command_PlaceTest(CInstance* caller, float x, float y, bool all);

// ---- position operations ---------------------------------------------------------

void Command_PositionDestroy(float x, float y);
void Command_PositionChange(float x, float y, int32_t object, bool performEvents);
