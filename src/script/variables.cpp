/*
 * Keeps the table of built-in variables and routes every variable read and write by id, either to
 * a built-in's getter or setter or to a CVariableList. It also resolves a target (-3, an object
 * index or an instance id) to live instances, and holds the global variable list with its
 * one-byte-per-index declaration flags. Built-ins are looked up by name through a NameIndex that
 * reads names back from the table by position. The flags are reached through references into
 * g_VariableGlobalFlags, so the header's inline Variable_IsGlobalVar sees every resize. Until
 * Variable_Init or Variable_Globals runs, the flag count is 0 and every id tests undeclared.
 */
#include "script/variables.h"

#include <cstdio>
#include <cstring>

#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "script/function_table_name_index.h"
#include "script/instance_lookup.h"
#include "script/variable_list.h"

GlobalVarFlags g_VariableGlobalFlags = {nullptr, 0};
// Stores slot + 1 per record, so the zero fill of a static array means no record is marked.
uint8_t g_BuiltInArgumentMark[kMaxBuiltInVariables];

namespace {

// A built-in's id is its position here; g_builtInCount positions are in use.
BuiltInVariable g_builtIns[kMaxBuiltInVariables];
int32_t g_builtInCount = 0;
// Names to ids: the compiler asks for every identifier it meets.
NameIndex g_builtInIndex = {nullptr, 0, 0};

const char* BuiltInNameAt(int32_t id) { return g_builtIns[id].name; }

CVariableList* g_globals = nullptr;
// Aliases of the exported struct's fields: writing through them updates what Variable_IsGlobalVar
// reads.
uint8_t*& g_globalFlags = g_VariableGlobalFlags.flags;
int32_t& g_globalFlagCount = g_VariableGlobalFlags.count;

void ConsoleMessage(const char* text) { dbg_csol.Output("%s\n", text); }
// Variable_SetMessageSink replaces it and puts this default back when given null.
MessageSink g_messageSink = ConsoleMessage;

void ResizeFlags(int32_t count) {
    g_globalFlags = static_cast<uint8_t*>(MEM_REALLOC(g_globalFlags, count));
    // The memory manager's resize clears the grown part.
    g_globalFlagCount = count;
}

CVariableList* InstanceList(CInstance* instance) {
    return instance != nullptr ? Instance_Variables(instance) : nullptr;
}

bool Live(CInstance* instance) { return instance != nullptr && !Instance_IsMarkedForDeletion(instance); }

// The first live instance of a target of -3 or an object index, or null.
struct FirstLive {
    CInstance* found = nullptr;
    bool stopped = false;  // an entry without instance ends an object's list
};

// Returning false ends the walk. A null entry ends it with nothing found, a deleted instance is
// passed over, and the first other instance is taken.
bool TakeFirstLive(CInstance* instance, void* context) {
    FirstLive* first = static_cast<FirstLive*>(context);
    if (instance == nullptr) {
        first->stopped = true;
        return false;
    }
    if (Instance_IsMarkedForDeletion(instance)) return true;
    first->found = instance;
    return false;
}

// The result starts true and each live instance overwrites it, so it reports the last assignment
// made.
struct SetAll {
    int32_t id;
    int32_t index;
    const ScriptValue* value;
    bool result;
};

// Keeps walking after each assignment so every live instance gets the value.
bool SetOnInstance(CInstance* instance, void* context) {
    SetAll* set = static_cast<SetAll*>(context);
    if (instance == nullptr) return false;
    if (Instance_IsMarkedForDeletion(instance)) return true;
    set->result = Variable_SetValue(instance, set->id, set->index, set->value);
    return true;
}

}  // namespace

// ---- the registry -------------------------------------------------------

void Variable_SetMessageSink(MessageSink sink) { g_messageSink = sink != nullptr ? sink : ConsoleMessage; }

void Variable_BuiltIn_Add(const char* name, BuiltInGetter getter, BuiltInSetter setter, bool canSet,
                          bool perInstance) {
    // The table is fixed at 500 records. The 501st call reports through the sink and registers
    // nothing.
    if (g_builtInCount >= kMaxBuiltInVariables) {
        g_messageSink("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltInVariable& record = g_builtIns[g_builtInCount++];
    record.name = ScriptValue_DupText(name);
    record.getter = getter;
    record.setter = setter;
    record.canSet = canSet ? 1 : 0;
    record.perInstance = perInstance ? 1 : 0;
    // A record whose name copy is null is kept but cannot be found by name.
    if (record.name != nullptr) NameIndex_Add(&g_builtInIndex, g_builtInCount - 1, BuiltInNameAt);
}

int32_t Variable_BuiltIn_Find(const char* name) {
    if (name == nullptr) return -1;
    return NameIndex_Find(&g_builtInIndex, name, BuiltInNameAt);
}

const char* Variable_BuiltIn_Name(int32_t id) {
    if (id < 0 || id >= g_builtInCount) return "<unknown built-in variable>";
    return g_builtIns[id].name != nullptr ? g_builtIns[id].name : "";
}

int32_t Variable_BuiltIn_Count() { return g_builtInCount; }

const BuiltInVariable* Variable_BuiltIn_Entry(int32_t id) {
    return (id >= 0 && id < g_builtInCount) ? &g_builtIns[id] : nullptr;
}

void Variable_BuiltIn_MarkArgument(int32_t id, int32_t slot) {
    if (id < 0 || id >= g_builtInCount || slot < 0 || slot > kBuiltInArgumentIndexed) return;
    // Example: slot 3 is stored as 4, and Variable_BuiltIn_ArgumentSlot gives back 3.
    // kBuiltInArgumentIndexed (16) is stored as 17.
    g_BuiltInArgumentMark[id] = static_cast<uint8_t>(slot + 1);
}

void Variable_BuiltIn_Clear() {
    memset(g_BuiltInArgumentMark, 0, sizeof g_BuiltInArgumentMark);
    // Walks all 500 records, not only those in use, so every name is freed and every field is
    // reset.
    for (BuiltInVariable& record : g_builtIns) {
        MEM_FREE(record.name);
        record = BuiltInVariable{};
    }
    g_builtInCount = 0;
    NameIndex_Free(&g_builtInIndex);
}

void Variable_BuiltIn_DumpNames() {
    FILE* file = fopen("vnames.txt", "wt");
    if (file == nullptr) return;
    for (int32_t i = 0; i < g_builtInCount; ++i)
        fprintf(file, g_builtIns[i].canSet ? "%s\n" : "%s*\n", Variable_BuiltIn_Name(i));
    fclose(file);
}

// ---- one instance ---------------------------------------------------------

bool Variable_GetValue(CInstance* instance, int32_t id, int32_t index, ScriptValue* out) {
    // Ids of 10000 and up are looked up in the instance's own list. With no instance, out is set
    // to zero and the call fails.
    if (id >= kUserVariableDispatch) {
        CVariableList* list = InstanceList(instance);
        if (list == nullptr) {
            *out = ScriptValue_Zero();
            return false;
        }
        return list->Get(id, index, out);
    }
    const BuiltInVariable* record = Variable_BuiltIn_Entry(id);
    // An unknown id or a record without a getter fails without writing out.
    if (record == nullptr || record->getter == nullptr) return false;
    return record->getter(instance, index, out);
}

bool Variable_SetValue(CInstance* instance, int32_t id, int32_t index, const ScriptValue* value) {
    if (id >= kUserVariableDispatch) {
        CVariableList* list = InstanceList(instance);
        if (list == nullptr) return false;
        list->Set(id, index, value);
        return true;
    }
    const BuiltInVariable* record = Variable_BuiltIn_Entry(id);
    // A built-in can be assigned only if it is marked settable and has a setter.
    if (record == nullptr || !record->canSet || record->setter == nullptr) return false;
    return record->setter(instance, index, value);
}

// ---- targets --------------------------------------------------------------

bool Variable_GetValueOf(int32_t target, int32_t id, int32_t index, ScriptValue* out) {
    CInstance* instance = nullptr;
    // For -3, the first live active instance is read. For 100000 and up, the instance itself is
    // read if it is not marked for deletion. For 0 to 99999, the first live instance of that
    // object is read. Any other target reads nothing.
    if (target == -3) {
        FirstLive first;
        Instance_ForEachActive(TakeFirstLive, &first);
        instance = first.found;
    } else if (target >= kUserVariableBase) {
        instance = Instance_Find(target);
        if (!Live(instance)) instance = nullptr;
    } else if (target >= 0 && Object_Find(target) != nullptr) {
        FirstLive first;
        Instance_ForEachOfObject(target, TakeFirstLive, &first);
        instance = first.found;
    }
    if (instance == nullptr) return false;
    return Variable_GetValue(instance, id, index, out);
}

bool Variable_SetValueOf(int32_t target, int32_t id, int32_t index, const ScriptValue* value) {
    // With no live instance (no instances at all, an unknown object, or a dead instance id), the
    // call returns true without assigning. Only a negative target other than -3 returns false.
    SetAll set{id, index, value, true};
    if (target == -3) {
        Instance_ForEachActive(SetOnInstance, &set);
        return set.result;
    }
    if (target < 0) return false;
    if (target >= kUserVariableBase) {
        CInstance* instance = Instance_Find(target);
        return Live(instance) ? Variable_SetValue(instance, id, index, value) : true;
    }
    if (Object_Find(target) == nullptr) return true;
    Instance_ForEachOfObject(target, SetOnInstance, &set);
    return set.result;
}

// ---- globals --------------------------------------------------------------

void Variable_Init() {
    // Rebuilds from scratch. The count is zeroed so the resize starts from no block and yields
    // 10000 cleared flags.
    delete g_globals;
    g_globals = new CVariableList();
    MEM_FREE(g_globalFlags);
    g_globalFlags = nullptr;
    g_globalFlagCount = 0;
    ResizeFlags(kGlobalFlagsInitial);
}

void Variable_Free() {
    Variable_BuiltIn_Clear();
    delete g_globals;
    g_globals = nullptr;
    MEM_FREE(g_globalFlags);
    g_globalFlags = nullptr;
    g_globalFlagCount = 0;
}

CVariableList* Variable_Globals() {
    if (g_globals == nullptr) Variable_Init();
    return g_globals;
}

// Example: with 10000 flags, id 110500 gives slot 10500. The count grows in steps of 1000 to 11000
// before that flag is set.
void Variable_DeclareGlobal(int32_t id) {
    if (id < kUserVariableBase) return;
    CVariableList* globals = Variable_Globals();
    int32_t slot = id - kUserVariableBase;
    if (slot >= g_globalFlagCount) {
        int32_t count = g_globalFlagCount;
        while (slot >= count) count += kGlobalFlagsGrowth;
        ResizeFlags(count);
    }
    g_globalFlags[slot] = 1;
    globals->Declare(id);
}

bool Variable_Global_GetValue(int32_t id, int32_t index, ScriptValue* out) {
    return Variable_Globals()->Get(id, index, out);
}

void Variable_Global_SetValue(int32_t id, int32_t index, const ScriptValue* value) {
    Variable_Globals()->Set(id, index, value);
}

void Variable_Global_Save(CStream* stream) {
    // Record layout: the version, the list, the flag count, then one boolean per flag. Load reads
    // the same order back.
    stream->WriteInteger(kGlobalsVersion);
    Variable_Globals()->Save(stream);
    stream->WriteInteger(g_globalFlagCount);
    for (int32_t i = 0; i < g_globalFlagCount; ++i) stream->WriteBoolean(g_globalFlags[i] == 1 ? 1 : 0);
}

void Variable_Global_Load(CStream* stream) {
    // A different version stops the load before anything is read or changed.
    if (stream->ReadInteger() != kGlobalsVersion) return;
    Variable_Globals()->Load(stream);
    int32_t count = stream->ReadInteger();
    // Each flag takes 4 bytes: a length beyond what is left is damage, not a count.
    if (count < 0 || count > stream->Remaining() / 4) return;
    // The old flags are dropped only after the count has passed the check. A count of 0 leaves no
    // block and a count of 0.
    MEM_FREE(g_globalFlags);
    g_globalFlags = nullptr;
    g_globalFlagCount = 0;
    if (count > 0) ResizeFlags(count);
    for (int32_t i = 0; i < count; ++i) g_globalFlags[i] = stream->ReadBoolean() ? 1 : 0;
}
