#include "script/instance_lookup.h"

#include <vector>

#include "script/variable_list.h"

namespace {

// One stand-in instance.  Only this file looks inside; everyone else holds
// it as an opaque CInstance*.
struct StandIn {
    int32_t id;
    int32_t objectIndex;
    bool deleted;
    CVariableList variables;
};

std::vector<StandIn*>& StandIns() {
    static std::vector<StandIn*> list;
    return list;
}

StandIn* AsStandIn(CInstance* instance) { return reinterpret_cast<StandIn*>(instance); }
CInstance* AsInstance(StandIn* standIn) { return reinterpret_cast<CInstance*>(standIn); }

CInstance* StandInFindInstance(int32_t id) {
    for (StandIn* s : StandIns())
        if (s->id == id) return AsInstance(s);
    return nullptr;
}

// A stand-in object is only a name for "an object with this index exists":
// the pointer is never looked into.
CObject* StandInFindObject(int32_t index) {
    for (StandIn* s : StandIns())
        if (s->objectIndex == index) return reinterpret_cast<CObject*>(s);
    return nullptr;
}

void StandInForEachActive(InstanceVisitor visit, void* context) {
    for (StandIn* s : StandIns())
        if (!visit(AsInstance(s), context)) return;
}

void StandInForEachOfObject(int32_t index, InstanceVisitor visit, void* context) {
    for (StandIn* s : StandIns())
        if (s->objectIndex == index && !visit(AsInstance(s), context)) return;
}

CVariableList* StandInVariables(CInstance* instance) { return &AsStandIn(instance)->variables; }
bool StandInDeleted(CInstance* instance) { return AsStandIn(instance)->deleted; }

const InstanceWorld kStandInWorld = {
    StandInFindInstance, StandInFindObject, StandInForEachActive,
    StandInForEachOfObject, StandInVariables, StandInDeleted, nullptr,
};

const InstanceWorld* g_world = &kStandInWorld;

}  // namespace

void InstanceLookup_Install(const InstanceWorld* world) { g_world = world != nullptr ? world : &kStandInWorld; }

CObject* Object_Find(int32_t index) { return g_world->findObject(index); }
CInstance* Instance_Find(int32_t id) { return g_world->findInstance(id); }

void Instance_ForEachActive(InstanceVisitor visit, void* context) { g_world->forEachActive(visit, context); }
void Instance_ForEachOfObject(int32_t index, InstanceVisitor visit, void* context) {
    g_world->forEachOfObject(index, visit, context);
}
CVariableList* Instance_Variables(CInstance* instance) { return g_world->variablesOf(instance); }
bool Instance_IsMarkedForDeletion(CInstance* instance) { return g_world->isMarkedForDeletion(instance); }
bool Instance_IsDeactivated(CInstance* instance) {
    return g_world->isDeactivated != nullptr && g_world->isDeactivated(instance);
}

CInstance* InstanceLookup_AddStandIn(int32_t id, int32_t objectIndex) {
    StandIn* s = new StandIn{id, objectIndex, false, {}};
    StandIns().push_back(s);
    return AsInstance(s);
}

void InstanceLookup_MarkStandInDeleted(CInstance* instance, bool deleted) { AsStandIn(instance)->deleted = deleted; }

void InstanceLookup_ClearStandIns() {
    for (StandIn* s : StandIns()) delete s;
    StandIns().clear();
}
