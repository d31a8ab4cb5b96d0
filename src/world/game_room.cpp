/*
 * Carries the game from start to end through its rooms. StartGame resets the run values and enters
 * the first room; StartRoom builds or re-enters a room state and raises its start events; EndRoom
 * raises the end events and then keeps or frees the state. Room states live in g_roomStates, one
 * slot per room index. g_persistent holds copies of persistent instances from EndRoom until the
 * next StartRoom takes them over. Instances are also entered in the instance table and in their
 * objects' lists, and entering, keeping and freeing a room add and remove them in matching pairs.
 */
#include "world/game_room.h"

#include <algorithm>
#include <vector>

#include "foundation/array.h"
#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "foundation/timer.h"
#include "graphics/graphics.h"
#include "resources/event_table.h"
#include "resources/object.h"
#include "resources/options.h"
#include "script/code.h"
#include "script/instance_lookup.h"
#include "services/platform_services.h"
#include "world/command_line.h"
#include "world/event.h"
#include "world/game_flow.h"
#include "world/input_state.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/main_loop.h"
#include "world/main_window.h"
#include "world/room.h"
#include "world/room_draw.h"
#include "world/room_table.h"
#include "world/virtual_buttons.h"

namespace {

// Window cursor codes.
constexpr int kCursorNormal = 0;
// The cursor code used when the game's option asks for no cursor.
constexpr int kCursorNone = -1;

// One state per room index: the current room's, and those of persistent
// rooms left earlier.  Grown when a room beyond its end is entered.
cARRAY_CLASS<CRoom> g_roomStates;
// Copies of the persistent instances of the room that ended, until the next
// room has taken them over.
cARRAY_CLASS<CInstance> g_persistent;
// -1 until a room is entered, and again after GameRoom_FreeStates or GameRoom_FreeAll.
int32_t g_currentRoom = -1;
// Keeps the debug form from being made twice, and lets EndGame close it only when it was made.
bool g_debugFormMade = false;

// ---- the script engine's view of the world ------------------------------------------

CObject* FindObject(int32_t index) { return Object_Data(index); }

void ForEachActive(InstanceVisitor visit, void* context) {
    if (g_RunRoom == nullptr) return;
    // next is read before the visit so that a visitor may unlink or free the instance it is given;
    // with no running room there is nothing to walk.
    for (CInstance* instance = g_RunRoom->Active().head; instance != nullptr;) {
        CInstance* next = instance->next;
        if (!visit(instance, context)) return;
        instance = next;
    }
}

void ForEachOfObject(int32_t index, InstanceVisitor visit, void* context) {
    CObject* object = Object_Data(index);
    if (object == nullptr) return;
    // The same pattern over the object's list, which includes instances of descendant objects.
    for (ObjectInstanceList::Node* node = object->InstancesWithDescendants().Head(); node != nullptr;) {
        ObjectInstanceList::Node* next = node->next;
        if (!visit(node->value, context)) return;
        node = next;
    }
}

CVariableList* VariablesOf(CInstance* instance) { return instance->Variables(); }
bool IsMarked(CInstance* instance) { return instance->markedForDeletion; }
int32_t ObjectOf(CInstance* instance) { return instance->GetObjectIndex(); }
bool IsActive(CInstance* instance) { return !instance->deactivated; }
bool IsDeactivated(CInstance* instance) { return instance->deactivated; }


// ---- room start ------------------------------------------------------------------------

void GrowRoomStates(int32_t index) {
    // Only ever grows: with 3 slots and index 5 there are 6 slots, and the new ones are null.
    if (index >= g_roomStates.length) g_roomStates.setLength(index + 1);
}

// The instance is both self and other; the result is freed because nothing reads it.
void RunCode(CCode* code, CInstance* self) {
    if (code == nullptr) return;
    ScriptValue result = ScriptValue_Zero();
    Code_Execute_Report(self, self, code, &result);
    ScriptValue_Free(&result);
}

// A kept state entered again: its instances come back into their objects'
// lists and the instance table.
void ReenterKeptRoom(CRoom* room) {
    for (CInstance* instance = room->Active().head; instance != nullptr; instance = instance->next) {
        instance->JoinObjectList();
        InstanceTable_Insert(instance);
    }
    // Deactivated instances rejoin only the table, the same way KeepRoomState takes them out of
    // only the table.
    for (CInstance* instance = room->Deactivated().head; instance != nullptr; instance = instance->next)
        InstanceTable_Insert(instance);
}

// Each carried copy takes over the room's instance with its id, or becomes
// a new instance of the room.
void TakeOverPersistent(CRoom* room) {
    // StartRoom calls this after the room's own instances are in place, so the id lookup can find
    // a kept instance with the carried id.
    for (int32_t i = 0; i < g_persistent.length; ++i) {
        CInstance* copy = g_persistent.items[i];
        CInstance* target = InstanceTable_Find(copy->GetId());
        if (target != nullptr) {
            target->Assign(copy, true);
        } else {
            target = room->AddNewInstance(copy->GetX(), copy->GetY(), copy->GetObjectIndex());
            // The table entry is taken out before Assign and put back after it, so the instance is
            // filed under the id it takes from the copy.
            InstanceTable_Remove(target);
            target->Assign(copy, true);
            InstanceTable_Insert(target);
        }
        // carried makes CreateRoomInstances skip this instance's create event and creation code
        // once, and then clears the flag.
        target->carried = true;
    }
    g_persistent.setLength(0);
}

void CreateInstance(CInstance* instance) {
    // The option only chooses the order of the two steps; both always run, and createDone is set
    // after both.
    if (Game_Options().createEventFirst) {
        Perform_Event(instance, instance, instance->GetObjectIndex(), EVENT_CREATE, 0);
        RunCode(instance->creationCode, instance);
    } else {
        RunCode(instance->creationCode, instance);
        Perform_Event(instance, instance, instance->GetObjectIndex(), EVENT_CREATE, 0);
    }
    instance->createDone = true;
}

// Create events and creation codes over a snapshot of the active list: the
// events may add instances, which get their create events from the command
// that made them.
void CreateRoomInstances(CRoom* room) {
    // The snapshot is fixed before any event runs: instances added during the loop are not visited
    // here, and ones marked for deletion meanwhile are skipped.
    cARRAY_STRUCTURE<CInstance*> snapshot;
    snapshot.setLength(room->Active().count);
    int32_t n = 0;
    for (CInstance* instance = room->Active().head; instance != nullptr; instance = instance->next)
        snapshot[n++] = instance;
    for (int32_t i = 0; i < n; ++i) {
        CInstance* instance = snapshot[i];
        if (instance->carried) {
            instance->carried = false;
        } else if (!instance->markedForDeletion) {
            CreateInstance(instance);
        }
    }
}

void RunRoomCreationCode(CRoom* room) {
    if (room->CreationCode() == nullptr) return;
    // A throwaway instance with zero position, id and object serves as self and is freed right
    // after.
    auto* temporary = new CInstance(0, 0, 0, 0, false);
    RunCode(room->CreationCode(), temporary);
    delete temporary;
}

// ---- room end ----------------------------------------------------------------------------

// Every persistent instance leaves the room as a copy; the original is
// taken out of the room and freed (the copy carries it on).
void CarryPersistent(CRoom* room) {
    g_persistent.setLength(0);
    // next is taken first because the instance may be unlinked and freed below.
    for (CInstance* instance = room->Active().head; instance != nullptr;) {
        CInstance* next = instance->next;
        if (instance->persistent && !instance->markedForDeletion) {
            auto* copy = new CInstance(instance->GetX(), instance->GetY(), instance->GetId(),
                                       instance->GetObjectIndex(), false);
            // The copy keeps the original's id, which is how TakeOverPersistent matches it to an
            // instance in the next room.
            copy->Assign(instance, false);
            g_persistent.setLength(g_persistent.length + 1);
            g_persistent.items[g_persistent.length - 1] = copy;
            room->UnlinkActive(instance);
            InstanceTable_Remove(instance);
            delete instance;
        }
        instance = next;
    }
}

// A persistent room keeps its instances, out of the object lists and the
// instance table until it is entered again.
void KeepRoomState(CRoom* room) {
    for (CInstance* instance = room->Active().head; instance != nullptr; instance = instance->next) {
        instance->LeaveObjectList();
        InstanceTable_Remove(instance);
    }
    // Only active instances are in object lists, so deactivated ones leave only the table.
    for (CInstance* instance = room->Deactivated().head; instance != nullptr; instance = instance->next)
        InstanceTable_Remove(instance);
}

// Empties the state slots and clears the running room; g_currentRoom and g_persistent are left to
// the callers.
void FreeRoomStates() {
    g_roomStates.setLength(0);
    g_RunRoom = nullptr;
}

void StartDebugForm() {
    // Only in debug mode, and only once per run.
    if (!g_RunSettings.debugMode || g_debugFormMade) return;
    dbg_csol.Output("Create Debug Form\n");
    Debug_CreateForm();
    g_debugFormMade = true;
}

}  // namespace

// The seventh entry lets lookups tell deactivated instances apart; the event layer gets the same
// test through IsActive.
const InstanceWorld kWorldLookups = {InstanceTable_Find, FindObject,  ForEachActive, ForEachOfObject,
                                     VariablesOf,        IsMarked,    IsDeactivated};

void GameRoom_InstallLookups() {
    InstanceLookup_Install(&kWorldLookups);
    Event_SetInstanceObjectSource(ObjectOf, IsActive);
}

int32_t Run_CurrentRoomIndex() { return g_currentRoom; }
CRoom* Run_RoomState(int32_t index) { return g_roomStates.Get(index); }
int32_t Run_PersistentCount() { return g_persistent.length; }
int32_t Run_RoomStateCount() { return g_roomStates.length; }

void GameRoom_FreeStates() {
    FreeRoomStates();
    g_persistent.setLength(0);
    g_currentRoom = -1;
}

void GameRoom_InstallStates(CRoom* const* states, int32_t count, int32_t current) {
    FreeRoomStates();
    g_roomStates.setLength(count);
    for (int32_t i = 0; i < count; ++i) {
        g_roomStates.items[i] = states[i];
        // Each state takes its name from the room table entry of the same index, so a loaded state
        // has the name its room has in this game.
        if (states[i] != nullptr && Room_Data(i) != nullptr) states[i]->SetName(Room_Data(i)->Name());
    }
    g_currentRoom = current;
    CRoom* room = g_roomStates.Get(current);
    Run_SetCurrentRoom(room);
    if (room == nullptr) return;
    std::vector<CInstance*> active;
    active.reserve(static_cast<size_t>(room->Active().count));
    for (CInstance* instance = room->Active().head; instance != nullptr; instance = instance->next)
        active.push_back(instance);
    // Sorted stably by id, so instances rejoin their objects' lists in the order they were made;
    // createDone keeps a create event from ever running for them.
    std::stable_sort(active.begin(), active.end(),
                     [](const CInstance* a, const CInstance* b) { return a->GetId() < b->GetId(); });
    for (CInstance* instance : active) {
        instance->JoinObjectList();
        instance->createDone = true;
        InstanceTable_Insert(instance);
    }
    for (CInstance* instance = room->Deactivated().head; instance != nullptr; instance = instance->next) {
        instance->createDone = true;
        InstanceTable_Insert(instance);
    }
}

bool StartGame() {
    dbg_csol.Output("StartGame()\n");
    Timing_Init();
    // Lookups and event lists are set up before anything can raise an event.
    GameRoom_InstallLookups();
    Object_Rebuild_Event_Lists();
    g_RunValues.score = 0;
    g_RunValues.lives = -1;
    g_RunValues.cursorSprite = -1;
    g_RunValues.transitionKind = 0;
    g_StepCounter = 0;
    StartDebugForm();
    Library_InitCode();
    // A failed extension start returns before any room state is touched.
    if (!Extension_Initialize()) return false;
    GR_Window_Set_Cursor(Game_Options().showCursor ? kCursorNormal : kCursorNone);
    FreeRoomStates();
    // One null slot per room; StartRoom fills a slot the first time its room is entered.
    g_roomStates.setLength(Room_Count());
    g_persistent.setLength(0);
    int32_t first = Room_First();
    if (!Room_Exists(first)) {
        dbg_csol.Output("The game has no room to start in.\n");
        return false;
    }
    StartRoom(first, true);
    dbg_csol.Output("StartGame() - DONE\n");
    MemoryManager::DumpTotals();
    return true;
}

void StartRoom(int32_t index, bool gameStart) {
    // A pending room change is cleared first, because nothing runs while one is pending.
    g_RoomChangeCode = kRoomChangeNone;
    IO_Clear();
    Effect_Clear();
    CRoom* source = Room_Data(index);
    // A room index missing from the table does nothing more, though input and effects are already
    // cleared.
    if (source == nullptr) return;
    GrowRoomStates(index);
    g_currentRoom = index;
    CRoom* room = g_roomStates.items[index];
    // Only a fresh room copies its source, runs create events and runs the room creation code; a
    // kept room only rejoins its instances.
    bool fresh = room == nullptr;
    if (fresh) {
        room = new CRoom();
        g_roomStates.items[index] = room;
        room->SetName(source->Name());
        Run_SetCurrentRoom(room);
        room->Assign(source, true);
    } else {
        Run_SetCurrentRoom(room);
        ReenterKeptRoom(room);
    }
    Room_SetWindowSize(room);
    // Carried instances are taken over before CreateRoomInstances, which uses their carried flag
    // to skip them.
    TakeOverPersistent(room);
    if (fresh) CreateRoomInstances(room);
    if (gameStart) Perform_Event_All(EVENT_OTHER, kOtherGameStart);
    if (fresh) RunRoomCreationCode(room);
    Perform_Event_All(EVENT_OTHER, kOtherRoomStart);
    // The room is drawn only if no start event asked for a room change; a room-start event that
    // goes to another room leaves this one undrawn.
    if (g_RoomChangeCode == kRoomChangeNone && g_DrawFlag) Room_Draw(room);
}

void EndRoom(bool gameEnd) {
    CRoom* room = g_RunRoom;
    if (room == nullptr) return;
    // Marked instances are removed first, so the end events and the persistent copies see only
    // instances that are still alive.
    room->RemoveMarkedInstances();
    // The pending change is set aside so that the end events run, and it is restored afterwards
    // for the caller to act on.
    int32_t pending = g_RoomChangeCode;
    g_RoomChangeCode = kRoomChangeNone;
    Perform_Event_All(EVENT_OTHER, kOtherRoomEnd);
    if (gameEnd) Perform_Event_All(EVENT_OTHER, kOtherGameEnd);
    g_RoomChangeCode = pending;
    IO_VirtualButtonClearAll();
    // Persistent instances are copied out before the room is kept or freed, so a persistent room
    // does not keep them.
    CarryPersistent(room);
    if (room->persistent) {
        KeepRoomState(room);
    } else {
        delete room;
        // The slot is nulled so that the next entry builds the room fresh.
        if (g_currentRoom >= 0 && g_currentRoom < g_roomStates.length) g_roomStates.items[g_currentRoom] = nullptr;
    }
    Run_SetCurrentRoom(nullptr);
}

void EndGame() {
    if (g_debugFormMade) {
        Debug_CloseForm();
        g_debugFormMade = false;
    }
    EndRoom(true);
    FreeRoomStates();
    // The cursor is put back only when the extensions finalise successfully.
    if (Extension_Finalize()) GR_Window_Set_Cursor(kCursorNormal);
}

// Unlike GameRoom_FreeStates, this also frees the room table and every instance still in the
// instance table.
void GameRoom_FreeAll() {
    FreeRoomStates();
    g_persistent.setLength(0);
    Room_FreeAll();
    InstanceTable_FreeAll();
    g_currentRoom = -1;
}

int Room_GetSpeed(const CRoom* room) { return room->speed; }
void Room_SetSpeed(CRoom* room, int speed) { room->speed = speed; }
