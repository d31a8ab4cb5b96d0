/*
 * Forwards every engine question about instances and objects to the InstanceWorld currently
 * installed. The pointer starts at the world's own answers and InstanceLookup_Install swaps it.
 */
#include "script/instance_lookup.h"

namespace {

// Constant-initialised, so it holds before any code of any file runs.
const InstanceWorld* g_world = &kWorldLookups;

}  // namespace

// Null restores kWorldLookups, so g_world is never null.
void InstanceLookup_Install(const InstanceWorld* world) { g_world = world != nullptr ? world : &kWorldLookups; }

// Only isDeactivated is checked for null. Every other member is called directly, so an installed
// world must fill them all.
CObject* Object_Find(int32_t index) { return g_world->findObject(index); }
CInstance* Instance_Find(int32_t id) { return g_world->findInstance(id); }

void Instance_ForEachActive(InstanceVisitor visit, void* context) { g_world->forEachActive(visit, context); }
void Instance_ForEachOfObject(int32_t index, InstanceVisitor visit, void* context) {
    g_world->forEachOfObject(index, visit, context);
}
CVariableList* Instance_Variables(CInstance* instance) { return g_world->variablesOf(instance); }
bool Instance_IsMarkedForDeletion(CInstance* instance) { return g_world->isMarkedForDeletion(instance); }
// A world without isDeactivated reports every instance as active.
bool Instance_IsDeactivated(CInstance* instance) {
    return g_world->isDeactivated != nullptr && g_world->isDeactivated(instance);
}
