#pragma once
// The script engine's view of the world's instances and objects.
//
// The VM and the variable access need a few things from the world: an
// instance by id, whether an object index names an object, the instances of
// the current room and of an object (with its descendants) in walking order,
// and an instance's own variables, deletion mark and deactivation.  An
// InstanceWorld answers them.  The world's own answers (kWorldLookups, from
// the instance table, the object table and the running room) hold from the
// first instruction on: code runs before the game starts too (a game
// constant's value is evaluated while the game is prepared), and it must
// see real instances then.  Tests may install answers of their own.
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

// The world's answers; the world defines them (world/game_room.cpp).
extern const InstanceWorld kWorldLookups;

// Installs other answers; null puts the world's back.
void InstanceLookup_Install(const InstanceWorld* world);

// The lookups by number that the whole program uses.
CObject* Object_Find(int32_t index);
CInstance* Instance_Find(int32_t id);

// Thin forwards to the installed answers.
void Instance_ForEachActive(InstanceVisitor visit, void* context);
void Instance_ForEachOfObject(int32_t index, InstanceVisitor visit, void* context);
CVariableList* Instance_Variables(CInstance* instance);
bool Instance_IsMarkedForDeletion(CInstance* instance);
bool Instance_IsDeactivated(CInstance* instance);
