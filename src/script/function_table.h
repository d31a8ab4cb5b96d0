#pragma once
// The built-in function table, the numbering of everything callable from
// QSL, and the sixteen global argument slots.
//
// Function ids (one integer names anything callable):
//   0 .. count - 1   a built-in: index into the function table
//   100000 + n       script number n
//   500000 + n       extension function number n
//   -1               an unknown name
// A name is resolved as script, then extension function, then built-in, so a
// script hides a built-in of the same name.  The script and extension tables
// belong to other modules; they plug their lookups in through the setters
// below, and until they do, no script or extension function exists.
#include <cstdint>

#include "script/script_value.h"

class CInstance;

// Every script-visible built-in.  The caller clears result to real 0 before
// the call; a string result is a fresh copy that result owns.  args holds
// exactly the argc evaluated arguments in source order; the handler may read
// them but never frees them.
using BuiltinHandler = void (*)(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                                ScriptValue* args);

// The record of one built-in.
constexpr int32_t kFunctionNameSize = 64;  // 63 characters and the terminator
struct FunctionEntry {
    char name[kFunctionNameSize];
    BuiltinHandler handler;
    int32_t argument_count;  // exact count, or kAnyArgumentCount
    int32_t call_counter;    // -1 at first; raised by every call the tree walker makes
};

constexpr int32_t kAnyArgumentCount = -1;
constexpr int32_t kFunctionTableGrowth = 500;  // records added whenever an add finds the table full
constexpr int32_t kScriptIdBase = 100000;
constexpr int32_t kExtensionIdBase = 500000;
constexpr int32_t kUnknownFunctionId = -1;
constexpr int32_t kBadFunctionId = -100;      // Function_ArgCount of an id outside every table
constexpr int32_t kMaxCallArguments = 16;     // more arguments in one call is a compile error

// Enters one built-in.  Names of 64 characters or more are cut to 63.  A name
// may be added twice; lookup finds the first.
void Function_Add(const char* name, BuiltinHandler handler, int32_t argument_count);

// Resolves a name (script, extension function, built-in).  False and -1 for a
// null, empty or unknown name.
bool Function_Find(const char* name, int32_t* id);

// The argument count the compiler checks a call against: the extension's
// declared count, -1 for any script, kBadFunctionId outside the table.
int32_t Function_ArgCount(int32_t id);

// For 0 <= index < count fills the outputs; otherwise leaves them untouched.
void Function_GetEntry(int32_t index, const char** name, BuiltinHandler* handler, int32_t* argument_count);

// Number of records and direct access to one (null outside the table).
int32_t Function_Count();
FunctionEntry* Function_Entry(int32_t index);

// Calls anything callable by id: an extension function, a script, or a
// built-in after raising its call counter.  False for an id that names
// nothing (or a script or extension whose module is not plugged in).
bool Function_Call(int32_t id, ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                   ScriptValue* args);

// Writes "%s    %d\n" per built-in with a counter above 0, largest first (the
// first record on ties), to the debug console; the counters printed become -1.
void Code_Function_PrintCounts();

// Frees the table at shutdown.
void Function_Free();

// ---- plug-in points of the script and extension modules -----------------

struct CallableProvider {
    // The index of the named script / extension function, or -1.
    int32_t (*find)(const char* name);
    // Extensions only: the declared argument count of function index.
    int32_t (*argument_count)(int32_t index);
    // Runs index with the arguments; false when it failed.
    bool (*call)(int32_t index, ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                 ScriptValue* args);
};
// Null (or a provider with null members) removes the module again.
void Function_SetScriptProvider(const CallableProvider* provider);
void Function_SetExtensionProvider(const CallableProvider* provider);

// ---- argument slots ------------------------------------------------------

constexpr int32_t kArgumentSlotCount = 16;  // argument0 .. argument15

// For index 0 to 15: stores kind, a copy of text (the slot's buffer reused
// when large enough; a null text frees it) and real.  Other indices do nothing.
void Code_Argument_Set(int32_t index, int32_t kind, const char* text, double real);
// Copies slot index out the same way into the caller's buffer (*text is a
// memory-manager block or null, reused when large enough).  Other indices do nothing.
void Code_Argument_Get(int32_t index, int32_t* kind, char** text, double* real);
void Code_Argument_Free();

// One slot as it is stored: its kind, its own text (a memory-manager block
// or null, whatever the kind) and its real.
struct ArgumentSlot {
    int32_t kind;
    char* text;
    double real;
};
// The slots themselves, for the VM, which moves values in and out around a
// script call instead of copying texts.
struct ArgumentSlots {
    ArgumentSlot slot[kArgumentSlotCount];
    // Every slot from this index on holds real 0 and no text.  Set raises
    // it; whoever writes slots directly keeps it true (a bound, not exact).
    int32_t used;
};
ArgumentSlots* Code_Argument_Slots();
// The same slots by name: the VM's steps address them without a load.
extern ArgumentSlots g_argumentSlots;

bool ArgumentRelative_Get();
// Stores 1 when value is 1, else 0; returns the stored byte.
uint8_t ArgumentRelative_Set(int32_t value);
