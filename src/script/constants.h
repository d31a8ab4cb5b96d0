#pragma once
// The constants table: the names QSL code uses for numbers (scopes, truth
// values, colours, key codes, event numbers, blend modes...), the
// platform's constants, the constants of extension packages and the game's
// own constants.  The compiler resolves every name that is neither a
// variable nor a function through Code_Constant_Resolve: first as the name
// of a resource, then as a constant.
//
// Additions never replace an entry; lookups search from the newest entry
// back, so a later constant of a name hides an earlier one (a game's own
// c_red hides the built-in one).
#include <cstdint>

#include "script/script_value.h"

// How many built-in constants Code_Constant_Init adds before the platform's.
constexpr int32_t kBuiltInConstantCount = 324;
// The two external-call conventions that "-steam" leaves out.
constexpr int32_t kSteamOmittedConstants = 2;
// The single-precision value of pi widened to double: pi compares unequal
// to 3.141592653589793 in QSL.
constexpr double kConstantPi = 3.1415927410125732;

// Appends a copy of the name and the value.
void Code_Constant_Add(const char* name, const ScriptValue* value);
void Code_Constant_AddReal(const char* name, double real);
void Code_Constant_AddString(const char* name, const char* text);

// Start-up: the built-in constants (without dll_cdecl and dll_stdcall when
// `restrictedPlatform`, as "-steam" asks), then the platform's; plugs the
// resolver into the compiler.  Calling it again starts from an empty table.
void Code_Constant_Init(bool restrictedPlatform);
// Shutdown: every name and value freed.
void Code_Constant_Free();
// Start-up's entry when nothing has filled the table yet (the game-file
// writer and the loaders' tests compile code without a start-up).
void Code_Constant_EnsureInit();

// At least one character; the first an ASCII letter or "_", the rest
// letters, digits or "_".
bool Code_IsValidName(const char* name);

// Trims bytes below 33 at both ends; a valid name is added with `value` (real
// 0 when null) and the result is true; an invalid one shows "Constant name
// <name>  is not valid." and answers false.
bool Code_Constant_Define(const char* name, const ScriptValue* value = nullptr);

// Game preparation: defines each of the game's constants in order, with the
// value its value text evaluates to (real 0 when the text does not compile);
// false at the first invalid name.
bool Code_Constant_Prepare();

// Defines one game constant as the preparation does: its value text
// evaluated (real 0 when it does not compile).  False for an invalid name.
bool Code_Constant_DefineGameConstant(const char* name, const char* valueText);

// Where resource names are looked up before the constants: the game's
// resource tables unless a tool that compiles without them (the game-file
// writer) plugs in its own; null restores the tables.
using ResourceNameFinder = int32_t (*)(const char* name);
void Code_Constant_SetResourceFinder(ResourceNameFinder finder);

// While a load compiles its code the resource tables do not change: Begin
// builds one name index over them that resource names then resolve through,
// End drops it (so later changes to the tables are seen again).
void Code_Constant_BeginResourceIndex();
void Code_Constant_EndResourceIndex();

// The newest entry of that name, or null.  Valid until the next addition.
const ScriptValue* Code_Constant_FindValue(const char* name);
// The compiler's lookup: a resource's index as a real, else a constant's
// value (a fresh copy).  False when the name is neither.
bool Code_Constant_Resolve(const char* name, ScriptValue* out);
// Compiles text as the expression unit "Constant.<n>" and runs it on a
// temporary instance; false when it does not compile.
bool Code_Constant_Evaluate(const char* text, ScriptValue* out);

int32_t Code_Constant_Count();
// The name and value of the entry at position 0 .. count - 1 (oldest first),
// or null outside the table.  Valid until the next addition.
const char* Code_Constant_Name(int32_t position);
const ScriptValue* Code_Constant_Value(int32_t position);

// Where the invalid-name message goes: the platform's message box unless a
// test plugs in its own.
using ConstantMessageSink = void (*)(const char* text);
void Code_Constant_SetMessageSink(ConstantMessageSink sink);
