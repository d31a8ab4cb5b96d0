#pragma once
// The table of external functions: every function of a shared library that
// a script defines (external_define) or an extension package binds lives
// here and is called by its index.  Definitions are never removed, so an
// index stays valid for the whole run.
//
// A game written for Windows names "x.dll"; here that name is looked for as
// "x.dll", "x.so" and "libx.so", each first in the save folder, then in the
// program folder.  When none of them exists the name goes to the system's
// library search as it stands ("libx.so" for a ".dll" name).
#include <cstdint>

#include "script/script_value.h"

// Argument and result types, and conventions, as scripts give them.
constexpr int32_t kDLLTypeReal = 0;
constexpr int32_t kDLLTypeString = 1;
constexpr int32_t kDLLConventionC = 0;
constexpr int32_t kDLLConventionStandard = 1;
// Most arguments of one function, and most of them when any is a text.
constexpr int32_t kDLLMaxArguments = 16;
constexpr int32_t kDLLMaxMixedArguments = 4;

// Defines a function; its index, or -1 for more than 16 arguments, a text
// argument among more than 4, a library that does not load or a function it
// does not export (under its name or "_name@bytes").  With "-ext" nothing is
// loaded: the definition is made without its library and never called.
int32_t DLL_Define(const char* dll, const char* function, int32_t convention, int32_t argc, const int32_t* types,
                   int32_t resultType);
// Calls definition `index` with exactly its argument count; the result is
// real 0 when nothing was called (a bad index or count, a released library,
// or "-ext").  A text result is a fresh copy of what the library returned.
void DLL_Call(int32_t index, int32_t argc, ScriptValue* args, ScriptValue* result);
// Releases the library of that name (resolved as DLL_Define resolves it)
// once; every definition from it stops calling until it is defined again.
void DLL_Free(const char* dll);
void DLL_FreeAll();
// The number of definitions made (tests and the extension packages).
int32_t DLL_Count();
// Forgets every definition and releases every library (end of a run in
// tests; the runtime keeps them until it exits).
void DLL_Reset();
