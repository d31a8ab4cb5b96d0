#pragma once
// Variable access by id: the one dispatch that every read and write of a
// variable by compiled code goes through, the built-in variable registry,
// and the global variables with their globalvar declarations.
//
// Variable ids:
//   0 .. count - 1   built-in variables, in the order the registry got them
//   100000 + n       user variable n of the compiler's name table
// Every id of 10000 or more is a user variable (a CVariableList); every
// smaller id goes to the built-in's getter or setter.
#include <cstdint>

#include "script/script_value.h"

class CInstance;
class CStream;
class CVariableList;

constexpr int32_t kMaxBuiltInVariables = 500;  // the registry's fixed table
constexpr int32_t kUserVariableDispatch = 10000;  // ids from here on live in a CVariableList
constexpr int32_t kUserVariableBase = 100000;     // id of user variable 0
constexpr int32_t kGlobalFlagsInitial = 10000;    // declaration flags made at start-up
constexpr int32_t kGlobalFlagsGrowth = 1000;      // and their growth step
constexpr int32_t kGlobalsVersion = 700;          // record version of the saved globals

using BuiltInGetter = bool (*)(CInstance* instance, int32_t index, ScriptValue* out);
using BuiltInSetter = bool (*)(CInstance* instance, int32_t index, const ScriptValue* value);

struct BuiltInVariable {
    char* name;  // owned copy
    BuiltInGetter getter;
    BuiltInSetter setter;  // null when the variable has none
    uint8_t canSet;        // 1 when scripts may assign it
    uint8_t perInstance;   // 1 for a variable of the instance, 0 for a global one
};

// ---- the registry -------------------------------------------------------

// Appends a record.  At 500 records it shows "INTERNAL ERROR: Adding too
// many variables" and adds nothing.
void Variable_BuiltIn_Add(const char* name, BuiltInGetter getter, BuiltInSetter setter, bool canSet,
                          bool perInstance);
// Index of the first record with exactly that name (case-sensitive), or -1.
int32_t Variable_BuiltIn_Find(const char* name);
// The record's name, or "<unknown built-in variable>".
const char* Variable_BuiltIn_Name(int32_t id);
int32_t Variable_BuiltIn_Count();
const BuiltInVariable* Variable_BuiltIn_Entry(int32_t id);
// Empties the registry (the families register themselves afterwards).
void Variable_BuiltIn_Clear();
// Writes every name to "vnames.txt", "*" after the read-only ones.
void Variable_BuiltIn_DumpNames();

// The records that read and write the argument slots (function_table.h)
// and nothing else, whatever the instance: the VM reads those slots
// directly instead of going through the getter.  A marked record's getter
// must answer exactly what the direct read gives.
constexpr int32_t kBuiltInArgumentIndexed = 16;  // "argument": the slot its index names
// Marks record id as argument slot `slot` (0 .. 15) or kBuiltInArgumentIndexed;
// Variable_BuiltIn_Clear drops every mark.
void Variable_BuiltIn_MarkArgument(int32_t id, int32_t slot);
// One byte per record: its slot + 1, 0 for an unmarked record.
extern uint8_t g_BuiltInArgumentMark[kMaxBuiltInVariables];
// The argument slot record id reads, kBuiltInArgumentIndexed, or -1.
inline int32_t Variable_BuiltIn_ArgumentSlot(int32_t id) {
    return id >= 0 && id < kMaxBuiltInVariables ? int32_t(g_BuiltInArgumentMark[id]) - 1 : -1;
}

// Where "INTERNAL ERROR: Adding too many variables" goes; the platform's
// message box once it exists, the debug console until then.
using MessageSink = void (*)(const char* text);
void Variable_SetMessageSink(MessageSink sink);

// ---- one instance ---------------------------------------------------------

bool Variable_GetValue(CInstance* instance, int32_t id, int32_t index, ScriptValue* out);
bool Variable_SetValue(CInstance* instance, int32_t id, int32_t index, const ScriptValue* value);

// ---- targets: -3 all, 0 .. 99999 an object, 100000 and above an instance ----

bool Variable_GetValueOf(int32_t target, int32_t id, int32_t index, ScriptValue* out);
bool Variable_SetValueOf(int32_t target, int32_t id, int32_t index, const ScriptValue* value);

// ---- globals --------------------------------------------------------------

// Drops any old globals, makes an empty list and 10000 cleared flags.
void Variable_Init();
void Variable_Free();
void Variable_DeclareGlobal(int32_t id);
// The globalvar declaration flags, one per user variable index (1 =
// declared); kept by the functions here, read by the inline test below,
// which every access of a variable of target -6 makes.
struct GlobalVarFlags {
    uint8_t* flags;
    int32_t count;
};
extern GlobalVarFlags g_VariableGlobalFlags;
inline bool Variable_IsGlobalVar(int32_t id) {
    return id >= kUserVariableBase && id - kUserVariableBase < g_VariableGlobalFlags.count &&
           g_VariableGlobalFlags.flags[id - kUserVariableBase] == 1;
}
bool Variable_Global_GetValue(int32_t id, int32_t index, ScriptValue* out);
void Variable_Global_SetValue(int32_t id, int32_t index, const ScriptValue* value);
// The global list (made on first use when Variable_Init has not run yet).
CVariableList* Variable_Globals();
void Variable_Global_Save(CStream* stream);
void Variable_Global_Load(CStream* stream);
