/*
 * Keeps test instances in one static list and exposes it to the script engine as an InstanceWorld
 * table of lookup and iteration callbacks. Adding an instance installs the table. Every lookup
 * scans the list in insertion order. ClearTestInstances deletes the instances and installs null in
 * place of the table.
 */
#include "support/test_world.h"

#include <vector>

#include "script/instance_lookup.h"
#include "world/instance.h"

namespace qmtest {
namespace {

// In order of addition: the room's active list.
std::vector<CInstance*>& Instances() {
    // This function-local static is created on first use and shared by every test in the process
    // until ClearTestInstances empties it.
    static std::vector<CInstance*> list;
    return list;
}

CInstance* FindInstance(int32_t id) {
    // A linear scan: when two instances share an id, the one added first is found.
    for (CInstance* instance : Instances())
        if (instance->GetId() == id) return instance;
    return nullptr;
}

// An object is only a name for "an object with this index exists" here:
// the engine never looks into the pointer.
CObject* FindObject(int32_t index) {
    for (CInstance* instance : Instances())
        if (instance->GetObjectIndex() == index) return reinterpret_cast<CObject*>(instance);
    return nullptr;
}

void ForEachActive(InstanceVisitor visit, void* context) {
    // A visitor returning false stops the walk early; the same holds in ForEachOfObject.
    for (CInstance* instance : Instances())
        if (!visit(instance, context)) return;
}

void ForEachOfObject(int32_t index, InstanceVisitor visit, void* context) {
    for (CInstance* instance : Instances())
        if (instance->GetObjectIndex() == index && !visit(instance, context)) return;
}

CVariableList* VariablesOf(CInstance* instance) { return instance->Variables(); }
bool IsMarked(CInstance* instance) { return instance->markedForDeletion; }

// The table's last callback slot is left null.
const InstanceWorld kTestWorld = {FindInstance, FindObject, ForEachActive, ForEachOfObject,
                                  VariablesOf,  IsMarked,   nullptr};

}  // namespace

CInstance* AddTestInstance(int32_t id, int32_t objectIndex) {
    // The table is installed on every add, so after ClearTestInstances the next test's first
    // instance installs it again.
    InstanceLookup_Install(&kTestWorld);
    auto* instance = new CInstance(0, 0, id, objectIndex, false);
    Instances().push_back(instance);
    return instance;
}

void MarkTestInstanceDeleted(CInstance* instance, bool deleted) { instance->markedForDeletion = deleted; }

void ClearTestInstances() {
    for (CInstance* instance : Instances()) delete instance;
    Instances().clear();
    InstanceLookup_Install(nullptr);
}

}  // namespace qmtest
