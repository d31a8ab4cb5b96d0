// The command layer: selection, instances, rooms and the game.
#include "world/command.h"

#include <cstdio>

#include "foundation/array.h"
#include "resources/event_table.h"
#include "resources/object.h"
#include "resources/sprite_table.h"
#include "script/error_report.h"
#include "world/event.h"
#include "world/game_room.h"
#include "world/instance.h"
#include "world/instance_collision.h"
#include "world/instance_table.h"
#include "world/main_loop.h"
#include "world/room.h"
#include "world/room_table.h"

namespace {

// Only Command_MessageNumber writes this buffer, so the text it answers is valid only until its
// next call.
char g_message[kCommandMessageSize];

// A fixed text followed by the decimal number, in the one message buffer.
const char* Command_MessageNumber(const char* text, int32_t number) {
    // snprintf cuts the text to the buffer and always terminates it.
    snprintf(g_message, sizeof g_message, "%s%d", text, number);
    return g_message;
}

// A room command that cannot be carried out ends the game after the step.
void FatalRoomError(const char* message) {
    Error_Show_Action(message, true);
    // Overwrites any room index the caller set, so the frame ends the game instead of trying the
    // bad room.
    g_RoomChangeCode = kRoomChangeFatalError;
}

using Snapshot = cARRAY_STRUCTURE<CInstance*>;

// Copies the current room's active list in order; with no room the snapshot stays empty. The count
// bounds the copy, and the length is then cut to the number actually copied.
void TakeActive(Snapshot* snapshot) {
    if (g_RunRoom == nullptr) return;
    snapshot->setLength(g_RunRoom->Active().count);
    int32_t n = 0;
    for (CInstance* instance = g_RunRoom->Active().head; instance != nullptr && n < snapshot->length;
         instance = instance->next)
        (*snapshot)[n++] = instance;
    snapshot->setLength(n);
}

// Null entries are skipped, so the length may end below Count(); an unknown object leaves the
// snapshot empty.
void TakeObject(int32_t object, Snapshot* snapshot) {
    CObject* data = Object_Data(object);
    if (data == nullptr) return;
    const ObjectInstanceList& list = data->InstancesWithDescendants();
    snapshot->setLength(list.Count());
    int32_t n = 0;
    for (ObjectInstanceList::Node* node = list.Head(); node != nullptr && n < snapshot->length; node = node->next)
        if (node->value != nullptr) (*snapshot)[n++] = node->value;
    snapshot->setLength(n);
}

// Self, other and noone select nothing here, and an id whose instance is deactivated selects
// nothing.
void TakeSelection(int32_t target, Snapshot* snapshot) {
    if (target == kTargetAll) {
        TakeActive(snapshot);
    } else if (target >= kFirstInstanceId) {
        CInstance* instance = InstanceTable_Find(target);
        if (instance == nullptr || instance->deactivated) return;
        snapshot->setLength(1);
        (*snapshot)[0] = instance;
    } else if (target >= 0) {
        TakeObject(target, snapshot);
    }
}

void RunEvent(CInstance* instance, int32_t type) { Perform_Event_Instance(instance, instance, type, 0); }

}  // namespace

// ---- selection ----------------------------------------------------------------------

bool Command_IsLive(const CInstance* instance) { return instance != nullptr && !instance->markedForDeletion; }

// The snapshot is taken before any visit, so instances the visitor creates are not visited.
void Command_ForEachSelected(int32_t target, CommandVisitor visit, void* context) {
    Snapshot snapshot;
    TakeSelection(target, &snapshot);
    for (int32_t i = 0; i < snapshot.length; ++i) {
        // An earlier visit may have destroyed or deactivated a later instance.
        if (!Command_IsLive(snapshot[i]) || snapshot[i]->deactivated) continue;
        // A false answer stops the walk at once.
        if (!visit(snapshot[i], context)) return;
    }
}

// ---- instances ----------------------------------------------------------------------

CInstance* Command_CreateInstance(int32_t object, float x, float y) {
    // The object is checked before the room, so a missing object is reported even with no room
    // running.
    if (!Object_Exists(object)) {
        Error_Show_Action(Command_MessageNumber("Creating instance for non-existing object: ", object), false);
        return nullptr;
    }
    if (g_RunRoom == nullptr) return nullptr;
    CInstance* instance = g_RunRoom->AddNewInstance(x, y, object);
    // createDone is set only after the create event returns.
    RunEvent(instance, EVENT_CREATE);
    Command_SetCreateDone(instance);
    return instance;
}

void Command_DestroyInstance(CInstance* instance) {
    // destroyBegun makes repeat calls do nothing, so a destroy event that destroys its own
    // instance returns here instead of recursing.
    if (instance == nullptr || instance->destroyBegun) return;
    instance->destroyBegun = true;
    RunEvent(instance, EVENT_DESTROY);
    // The instance stays in the lists, marked, until the step removes it; the collision tests
    // already ignore it.
    instance->markedForDeletion = true;
}

void Command_ChangeInstance(CInstance* instance, int32_t object, bool performEvents) {
    if (!Object_Exists(object)) {
        Error_Show_Action(Command_MessageNumber("Asking to change into non-existing object: ", object), false);
        return;
    }
    if (instance == nullptr) return;
    // Skips the destroy event when destruction has already begun, so that event never runs twice.
    if (performEvents && !instance->destroyBegun) RunEvent(instance, EVENT_DESTROY);
    // The new object's depth comes with it; the active list is kept in order.
    float depth = instance->GetDepth();
    // SetObjectIndex brings the new object's depth. The old depth is written back so that
    // Command_SetDepth sees a change and reorders the list: for example old 0 and new -10 store 0,
    // and then SetDepth(-10) moves the instance.
    instance->SetObjectIndex(object, true);
    float newDepth = instance->GetDepth();
    instance->StoreDepth(depth);
    Command_SetDepth(instance, newDepth);
    // A pass under way skips the changed instance; the passes after it include it.
    instance->creationStamp = Run_NextEventStamp();
    // Without events, the create event does not run and createDone is left as it was.
    if (!performEvents) return;
    RunEvent(instance, EVENT_CREATE);
    Command_SetCreateDone(instance);
}

void Command_SetSprite(CInstance* instance, int32_t sprite) {
    if (!Sprite_Exists(sprite)) {
        Error_Show_Action(Command_MessageNumber("Setting instance to non-existing sprite: ", sprite), false);
        return;
    }
    // A null instance is tolerated, but only after a bad sprite has been reported.
    if (instance != nullptr) instance->SetSpriteIndex(sprite);
}

void Command_SetCreateDone(CInstance* instance) { instance->createDone = true; }

void Command_SetDepth(CInstance* instance, float depth) {
    // An equal depth returns early without touching the list.
    if (depth == instance->GetDepth()) return;
    // Only an instance whose id the table maps back to this very pointer is moved in the room's
    // list; any other only stores the depth.
    if (g_RunRoom != nullptr && InstanceTable_Find(instance->GetId()) == instance)
        g_RunRoom->SetInstanceDepth(instance, depth);
    else
        instance->StoreDepth(depth);
}

// ---- rooms and the game -------------------------------------------------------------

void Command_GotoRoom(int32_t index) {
    // transition_kind stays as the script set it: the change is shown with it.
    g_RoomChangeCode = index;
    // The code is set before the check, so for a missing room FatalRoomError replaces it.
    if (!Room_Exists(index)) FatalRoomError(Command_MessageNumber("Unexisting room number: ", index));
}

namespace {

// Goes to the neighbour of the current room in the room order; at the end
// of the order there is none, which ends the game.
void GotoNeighbour(int32_t end, int32_t (*neighbour)(int32_t room), const char* pastTheEnd) {
    int32_t current = Run_CurrentRoomIndex();
    // At the end of the order the error is raised instead of asking neighbour for a room past it.
    if (current == end) {
        FatalRoomError(pastTheEnd);
        return;
    }
    Command_GotoRoom(neighbour(current));
}

}  // namespace

void Command_PreviousRoom() {
    GotoNeighbour(Room_First(), Room_Previous, "Moving to previous room before the first room.");
}

void Command_NextRoom() { GotoNeighbour(Room_Last(), Room_Next, "Moving to next room after the last room."); }

// Restarting goes through Command_GotoRoom, so the current index is checked like any other target.
void Command_RestartRoom() { Command_GotoRoom(Run_CurrentRoomIndex()); }
void Command_EndGame() { g_RoomChangeCode = kRoomChangeEndGame; }
void Command_RestartGame() { g_RoomChangeCode = kRoomChangeRestart; }

// ---- position operations -------------------------------------------------------------

void Command_PositionDestroy(float x, float y) {
    // Destroying inside the visit is allowed because the walk is over a snapshot; instances whose
    // destroy has begun are passed over.
    Command_ForEach(kTargetAll, [x, y](CInstance* instance) {
        if (!instance->destroyBegun && InstanceCollision_Point(instance, x, y, true))
            Command_DestroyInstance(instance);
        return true;
    });
}

void Command_PositionChange(float x, float y, int32_t object, bool performEvents) {
    // The object is checked once, before the walk, so a bad object gives one error and changes
    // nothing.
    if (!Object_Exists(object)) {
        Error_Show_Action(Command_MessageNumber("Asking to change into non-existing object: ", object), false);
        return;
    }
    Command_ForEach(kTargetAll, [=](CInstance* instance) {
        // Command_ChangeInstance itself skips the destroy event for an instance already being
        // destroyed.
        if (InstanceCollision_Point(instance, x, y, true))
            Command_ChangeInstance(instance, object, performEvents);
        return true;
    });
}
