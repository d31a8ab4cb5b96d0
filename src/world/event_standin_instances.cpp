/*
 * Stands in for the room's instances so that events can run end to end. Each instance is a heap
 * record holding an id, an object index, a deleted flag and its variables. Records are kept in one
 * process-wide list in creation order and are also entered in their object's instance list.
 * EventStandIn_Install gives the script engine a table of lookups over that list and tells the
 * event layer which object an instance is of. The room entry, step and exit functions then raise
 * events over the list. Instances come from the ROOM chunk's records and are freed only by
 * EventStandIn_Clear, which EventStandIn_EndRoom calls after the end events.
 */
#include "world/event_standin_instances.h"

#include <vector>

#include "resources/chunk_hooks.h"
#include "resources/event_table.h"
#include "resources/game_file.h"
#include "resources/object.h"
#include "script/instance_lookup.h"
#include "script/variable_list.h"
#include "world/event.h"
#include "world/main_loop.h"

namespace {

// ROOM entry word 12: the instance list; an instance record's words.
constexpr uint32_t kRoomInstanceListWord = 12;
// Word offsets inside a nine-word instance record: word 2 holds the object index and word 3 the
// instance id; no other word is read here.
constexpr uint32_t kInstanceObjectWord = 2;
constexpr uint32_t kInstanceIdWord = 3;
constexpr uint32_t kInstanceRecordWords = 9;

// Only this file looks inside; everyone else holds an opaque CInstance*.
struct StandInInstance {
    int32_t id;
    int32_t objectIndex;
    bool deleted;
    CVariableList variables;
};

// A function-local static, so the list exists before its first use from any caller; it owns its
// records, which only EventStandIn_Clear frees.
std::vector<StandInInstance*>& Instances() {
    static std::vector<StandInInstance*> list;
    return list;
}

// Every CInstance* this file hands out is a StandInInstance record, and these casts rely on that.
StandInInstance* AsStandIn(CInstance* instance) { return reinterpret_cast<StandInInstance*>(instance); }
CInstance* AsInstance(StandInInstance* instance) { return reinterpret_cast<CInstance*>(instance); }

// A linear search in creation order: with duplicate ids the earliest instance wins, and an unknown
// id gives null.
CInstance* FindInstance(int32_t id) {
    for (StandInInstance* s : Instances())
        if (s->id == id) return AsInstance(s);
    return nullptr;
}

CObject* FindObject(int32_t index) { return Object_Data(index); }

// By position, so that instances added by an event are walked too.
void ForEachActive(InstanceVisitor visit, void* context) {
    // size() is read again on each pass; a visitor returning false ends the walk.
    for (size_t i = 0; i < Instances().size(); ++i)
        if (!visit(AsInstance(Instances()[i]), context)) return;
}

void ForEachOfObject(int32_t index, InstanceVisitor visit, void* context) {
    CObject* object = Object_Data(index);
    if (object == nullptr) return;
    // The object's list includes instances of descendant objects; an unknown object index walks
    // nothing.
    for (auto* node = object->InstancesWithDescendants().Head(); node != nullptr; node = node->next)
        if (!visit(node->value, context)) return;
}

CVariableList* VariablesOf(CInstance* instance) { return &AsStandIn(instance)->variables; }
bool IsDeleted(CInstance* instance) { return AsStandIn(instance)->deleted; }
int32_t ObjectOf(CInstance* instance) { return AsStandIn(instance)->objectIndex; }

// Lookups in the order InstanceWorld takes them: instance by id, object by index, the two walks,
// variables, and the deleted test.
const InstanceWorld kWorld = {FindInstance, FindObject, ForEachActive, ForEachOfObject, VariablesOf, IsDeleted};

// Reads word `word` of the structure at offset `at`; value starts at 0, which is what the caller
// gets if the read does not set it.
uint32_t Word(uint32_t at, uint32_t word) {
    uint32_t value = 0;
    Wad_ReadU32(at + 4 * word, &value);
    return value;
}

// The instance records of a room, each made into an instance; the pass-2
// reader has checked the ROOM chunk's list, not these records.
void CreateInstances(int32_t roomIndex) {
    const WadChunk* rooms = Wad_KeptChunk(Wad_ChunkId("ROOM"));
    WadList list;
    if (rooms == nullptr || roomIndex < 0 || !Wad_CheckList(*rooms, &list)) return;
    uint32_t room = Wad_ListSlot(list, static_cast<uint32_t>(roomIndex));
    // The list is a count word followed by one record offset per instance: with the list at 1000
    // and a count of 2, the offsets are read from 1004 and 1008.
    uint32_t instances = room != 0 ? Word(room, kRoomInstanceListWord) : 0;
    uint32_t count = 0;
    if (!Wad_ReadU32(instances, &count)) return;
    std::vector<CInstance*> made;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = Word(instances + 4, i);
        // A record whose nine words do not all lie in the file is skipped, as is one that names an
        // object that does not exist.
        if (Wad_At(record, 4 * kInstanceRecordWords) == nullptr) continue;
        int32_t object = static_cast<int32_t>(Word(record, kInstanceObjectWord));
        int32_t id = static_cast<int32_t>(Word(record, kInstanceIdWord));
        if (Object_Exists(object)) made.push_back(EventStandIn_AddInstance(id, object));
    }
    // Create events run only after every record is made, so each create event already sees all of
    // the room's instances.
    for (CInstance* instance : made) Perform_Event_Instance(instance, instance, EVENT_CREATE, 0);
}

}  // namespace

void EventStandIn_Install() {
    InstanceLookup_Install(&kWorld);
    Event_SetInstanceObjectSource(ObjectOf);
}

// Install runs on every room start, but event lists are rebuilt only at game start, and before any
// instance exists.
void EventStandIn_StartRoom(int32_t roomIndex, bool gameStart) {
    EventStandIn_Install();
    if (gameStart) Object_Rebuild_Event_Lists();
    CreateInstances(roomIndex);
    if (gameStart) Perform_Event_All(EVENT_OTHER, kOtherGameStart);
    Perform_Event_All(EVENT_OTHER, kOtherRoomStart);
}

void EventStandIn_Step() {
    Perform_Event_All(EVENT_STEP, kStepBegin);
    Perform_Event_All(EVENT_STEP, kStepNormal);
    Perform_Event_All(EVENT_STEP, kStepEnd);
}

void EventStandIn_EndRoom(bool gameEnd) {
    // The change being carried out is set aside so that these two events run.
    int32_t change = g_RoomChangeCode;
    g_RoomChangeCode = kRoomChangeNone;
    Perform_Event_All(EVENT_OTHER, kOtherRoomEnd);
    if (gameEnd) Perform_Event_All(EVENT_OTHER, kOtherGameEnd);
    // Restoring the code lets the caller still act on the pending change.
    g_RoomChangeCode = change;
    EventStandIn_Clear();
}

void EventStandIn_Clear() {
    // Each instance leaves its object's list before it is freed, so no object list is left holding
    // a freed pointer.
    for (StandInInstance* s : Instances()) {
        CObject* object = Object_Data(s->objectIndex);
        if (object != nullptr) object->RemoveInstance(AsInstance(s));
        delete s;
    }
    Instances().clear();
}

CInstance* EventStandIn_AddInstance(int32_t id, int32_t objectIndex) {
    // Ids are not checked for duplicates; the new instance goes last, so an active walk in
    // progress still reaches it.
    StandInInstance* s = new StandInInstance{id, objectIndex, false, {}};
    Instances().push_back(s);
    CObject* object = Object_Data(objectIndex);
    if (object != nullptr) object->AddInstance(AsInstance(s));
    return AsInstance(s);
}

void EventStandIn_MarkDeleted(CInstance* instance) { AsStandIn(instance)->deleted = true; }

int32_t EventStandIn_InstanceCount() { return static_cast<int32_t>(Instances().size()); }
