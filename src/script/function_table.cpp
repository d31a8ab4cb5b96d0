/*
 * Keeps a growable table of built-in functions with a hash index over their names, and resolves
 * names to one numeric id space covering scripts, extension functions and built-ins. Function_Add
 * appends a record and indexes it. Function_Find and Function_Call try the providers installed by
 * the setters before the built-in table. The sixteen global argument slots each own their text,
 * copied in and out through CopyTextInto, and Code_Argument_Free releases those texts.
 */
#include "script/function_table.h"

#include <cstring>

#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "script/function_table_name_index.h"

// Zero-initialised: every slot starts with kind 0, no text and real 0, and used starts at 0, which
// keeps the bound that every slot from used on is empty.
ArgumentSlots g_argumentSlots = {};

namespace {

FunctionEntry* g_functions = nullptr;
int32_t g_functionCount = 0;
int32_t g_functionCapacity = 0;
// Holds positions into g_functions and reads names back through BuiltinName, so it stays valid
// when a realloc moves the records.
NameIndex g_functionIndex = {nullptr, 0, 0};

// Empty until a setter runs: with a null find, FindIn answers -1, so the name falls through to the
// built-ins.
CallableProvider g_scripts = {};
CallableProvider g_extensions = {};

// Another name for the same sixteen slots as g_argumentSlots.slot, not a copy.
ArgumentSlot* const g_arguments = g_argumentSlots.slot;
uint8_t g_argumentRelative = 0;

// Capacity grows in steps of kFunctionTableGrowth (0, 500, 1000, ...). MEM_REALLOC may move the
// records, so no FunctionEntry pointer from Function_Entry outlives a later Function_Add.
void GrowFunctionTable() {
    int32_t capacity = g_functionCapacity + kFunctionTableGrowth;
    size_t bytes = sizeof(FunctionEntry) * static_cast<size_t>(capacity);
    g_functions = static_cast<FunctionEntry*>(g_functions == nullptr ? MEM_ALLOC(bytes)
                                                                     : MEM_REALLOC(g_functions, bytes));
    g_functionCapacity = capacity;
}

const char* BuiltinName(int32_t index) { return g_functions[index].name; }

// The lowest index with that exact (case-sensitive) name, or -1.
int32_t FindBuiltin(const char* name) { return NameIndex_Find(&g_functionIndex, name, BuiltinName); }

int32_t FindIn(const CallableProvider& provider, const char* name) {
    return provider.find != nullptr ? provider.find(name) : -1;
}

// Copies text into *buffer, reusing the block when it is large enough; a
// null text frees the block.
void CopyTextInto(char** buffer, const char* text) {
    // A null text frees the block and leaves a null pointer.
    if (text == nullptr) {
        if (*buffer != nullptr) MEM_FREE(*buffer);
        *buffer = nullptr;
        return;
    }
    size_t needed = strlen(text) + 1;
    // A 32-byte block receiving "abc" (4 bytes) is reused. A 4-byte block receiving "hello" (6
    // bytes) is freed and replaced by a new block of exactly 6 bytes.
    if (*buffer == nullptr || MemoryManager::GetSize(*buffer) < needed) {
        if (*buffer != nullptr) MEM_FREE(*buffer);
        *buffer = static_cast<char*>(MEM_ALLOC_NOCLEAR(needed));
    } else {
        // The block may hold a text built by appending: its kept length follows.
        MemoryManager::SetTextLength(*buffer, needed - 1);
    }
    memcpy(*buffer, text, needed);
}

bool ValidSlot(int32_t index) { return index >= 0 && index < kArgumentSlotCount; }

}  // namespace

// The name is written before NameIndex_Add because the index hashes it through BuiltinName at the
// new position. Zeroing first and copying at most 63 bytes keeps the terminator. A null name
// leaves an empty name, which Function_Find never looks up.
void Function_Add(const char* name, BuiltinHandler handler, int32_t argument_count) {
    if (g_functionCount == g_functionCapacity) GrowFunctionTable();
    FunctionEntry* entry = &g_functions[g_functionCount++];
    memset(entry->name, 0, sizeof(entry->name));
    if (name != nullptr) strncpy(entry->name, name, kFunctionNameSize - 1);
    entry->handler = handler;
    entry->argument_count = argument_count;
    // Starts at -1, so after n calls through Function_Call the counter holds n - 1.
    entry->call_counter = -1;
    NameIndex_Add(&g_functionIndex, g_functionCount - 1, BuiltinName);
}

// Scripts are tried first, then extension functions, then built-ins, so the first provider that
// knows the name decides the id.
bool Function_Find(const char* name, int32_t* id) {
    *id = kUnknownFunctionId;
    if (name == nullptr || name[0] == '\0') return false;
    int32_t index = FindIn(g_scripts, name);
    if (index >= 0) {
        *id = kScriptIdBase + index;
        return true;
    }
    index = FindIn(g_extensions, name);
    if (index >= 0) {
        *id = kExtensionIdBase + index;
        return true;
    }
    index = FindBuiltin(name);
    if (index < 0) return false;
    *id = index;
    return true;
}

// Ids are classified from the top range down. For example, 500003 asks the extension provider
// about index 3, 100007 accepts any count, and 250 with 200 built-ins gives kBadFunctionId.
int32_t Function_ArgCount(int32_t id) {
    if (id >= kExtensionIdBase) {
        if (g_extensions.argument_count == nullptr) return kBadFunctionId;
        return g_extensions.argument_count(id - kExtensionIdBase);
    }
    if (id >= kScriptIdBase) return kAnyArgumentCount;
    if (id < 0 || id >= g_functionCount) return kBadFunctionId;
    return g_functions[id].argument_count;
}

void Function_GetEntry(int32_t index, const char** name, BuiltinHandler* handler, int32_t* argument_count) {
    if (index < 0 || index >= g_functionCount) return;
    *name = g_functions[index].name;
    *handler = g_functions[index].handler;
    *argument_count = g_functions[index].argument_count;
}

int32_t Function_Count() { return g_functionCount; }

FunctionEntry* Function_Entry(int32_t index) {
    if (index < 0 || index >= g_functionCount) return nullptr;
    return &g_functions[index];
}

// An id below kScriptIdBase but beyond the built-in table gives a null entry and false. The
// counter is raised before the handler runs.
bool Function_Call(int32_t id, ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                   ScriptValue* args) {
    if (id >= kExtensionIdBase) {
        if (g_extensions.call == nullptr) return false;
        return g_extensions.call(id - kExtensionIdBase, result, self, other, argc, args);
    }
    if (id >= kScriptIdBase) {
        if (g_scripts.call == nullptr) return false;
        return g_scripts.call(id - kScriptIdBase, result, self, other, argc, args);
    }
    FunctionEntry* entry = Function_Entry(id);
    if (entry == nullptr || entry->handler == nullptr) return false;
    entry->call_counter++;
    entry->handler(result, self, other, argc, args);
    return true;
}

// Each pass picks the largest counter above 0, keeping the earlier record on ties because the
// comparison is strict. That record is then set to -1 so the next pass skips it. A built-in called
// once holds 0 and is never printed.
void Code_Function_PrintCounts() {
    for (;;) {
        FunctionEntry* best = nullptr;
        for (int32_t i = 0; i < g_functionCount; i++) {
            FunctionEntry* entry = &g_functions[i];
            if (entry->call_counter > 0 && (best == nullptr || entry->call_counter > best->call_counter)) best = entry;
        }
        if (best == nullptr) return;
        dbg_csol.Output("%s    %d\n", best->name, best->call_counter);
        best->call_counter = -1;
    }
}

// Providers and argument slots are left as they are. Resetting the index as well lets a later
// Function_Add start again from position 0.
void Function_Free() {
    if (g_functions != nullptr) MEM_FREE(g_functions);
    g_functions = nullptr;
    NameIndex_Free(&g_functionIndex);
    g_functionCount = 0;
    g_functionCapacity = 0;
}

// The provider is copied by value, so the caller's struct need not outlive the call.
void Function_SetScriptProvider(const CallableProvider* provider) {
    g_scripts = provider != nullptr ? *provider : CallableProvider{};
}

void Function_SetExtensionProvider(const CallableProvider* provider) {
    g_extensions = provider != nullptr ? *provider : CallableProvider{};
}

// Setting slot 3 while used is 1 raises used to 4. Lower indices never lower it.
void Code_Argument_Set(int32_t index, int32_t kind, const char* text, double real) {
    if (!ValidSlot(index)) return;
    ArgumentSlot* slot = &g_arguments[index];
    if (index >= g_argumentSlots.used) g_argumentSlots.used = index + 1;
    slot->kind = kind;
    CopyTextInto(&slot->text, text);
    slot->real = real;
}

void Code_Argument_Get(int32_t index, int32_t* kind, char** text, double* real) {
    if (!ValidSlot(index)) return;
    const ArgumentSlot* slot = &g_arguments[index];
    *kind = slot->kind;
    CopyTextInto(text, slot->text);
    *real = slot->real;
}

ArgumentSlots* Code_Argument_Slots() { return &g_argumentSlots; }

// Only the texts are freed. Kinds, reals and used keep their values.
void Code_Argument_Free() {
    for (ArgumentSlot& slot : g_argumentSlots.slot) CopyTextInto(&slot.text, nullptr);
}

bool ArgumentRelative_Get() { return g_argumentRelative == 1; }

// Any value other than 1, such as 2 or -1, stores 0.
uint8_t ArgumentRelative_Set(int32_t value) {
    g_argumentRelative = value == 1 ? 1 : 0;
    return g_argumentRelative;
}
