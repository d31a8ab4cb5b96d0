#pragma once
// The script engine's view of the world's instances and objects.
//
// The VM and the variable access need four things from the world: an
// instance by id, whether an object index names an object, the instances of
// the current room and of an object (with its descendants) in walking order,
// and an instance's own variables, deletion mark and deactivation.  The world installs an
// InstanceWorld that answers them; until it does, a stand-in answers from a
// small registry that tests fill (and that is empty in a running game, so
// every lookup finds nothing).
//
// Instances and objects stay opaque here: the engine only passes the
// pointers back to the world.
#include <cstdint>

class CInstance;
class CObject;
class CVariableList;

// Returns false to stop the walk.
using InstanceVisitor = bool (*)(CInstance* instance, void* context);

struct InstanceWorld {
    CInstance* (*findInstance)(int32_t id);
    CObject* (*findObject)(int32_t index);
    // The current room's active list, from its head; deleted ones included.
    void (*forEachActive)(InstanceVisitor visit, void* context);
    // The object's instances with those of its descendants, in list order.
    void (*forEachOfObject)(int32_t index, InstanceVisitor visit, void* context);
    CVariableList* (*variablesOf)(CInstance* instance);
    bool (*isMarkedForDeletion)(CInstance* instance);
    // Whether the instance lies in the room's deactivated list; null when the
    // world never deactivates any.
    bool (*isDeactivated)(CInstance* instance);
};

// Installs the world's answers; null restores the stand-in.
void InstanceLookup_Install(const InstanceWorld* world);

// The lookups by number that the whole program uses.
CObject* Object_Find(int32_t index);
CInstance* Instance_Find(int32_t id);

// Thin forwards to the installed world.
void Instance_ForEachActive(InstanceVisitor visit, void* context);
void Instance_ForEachOfObject(int32_t index, InstanceVisitor visit, void* context);
CVariableList* Instance_Variables(CInstance* instance);
bool Instance_IsMarkedForDeletion(CInstance* instance);
bool Instance_IsDeactivated(CInstance* instance);

// ---- the stand-in registry (tests, and the engine before the world exists) ----

// Registers an instance of object `objectIndex` (0 to 99999) with the id;
// it joins the end of the stand-in room's active list and of the object's
// list, and owns an empty variable list.  The object exists from then on.
CInstance* InstanceLookup_AddStandIn(int32_t id, int32_t objectIndex);
void InstanceLookup_MarkStandInDeleted(CInstance* instance, bool deleted);
// Removes every stand-in instance and object.
void InstanceLookup_ClearStandIns();
