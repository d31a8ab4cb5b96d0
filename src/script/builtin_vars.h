#pragma once
// The built-in variables: the script-visible names that read and write the
// state of the calling instance (x, speed, alarm[i]...) and of the run (room,
// score, keyboard_string, view_xview[i]...).  Each is one record of the
// registry in variables.h with a getter and, when scripts may assign it, a
// setter; ids follow the registration order, per-instance variables first.
//
// Shared rules of the setters: integer fields take the assigned real rounded
// to the nearest integer, halves to even (per-instance ones narrow it to a
// 32-bit float first); boolean fields become 1 when that rounded value
// exceeds 0.5; single-precision fields take the real narrowed to a float.
// Array variables (background_* and view_* 0..7, argument 0..15, alarm
// 0..11) use element 0 for any index outside their range.
#include <cstdint>

#include "script/script_value.h"

class CInstance;

// Empties the registry and registers the per-instance variables, then the
// global ones, then the platform's read-only ones; plugs the registry into
// the compiler's name lookup.
void Variable_BuiltIn_Init();
// Variable_BuiltIn_Init unless the registry holds the built-in variables
// already (the game-file writer and loaders' tests, which run no start-up).
void Variable_BuiltIn_EnsureInit();
void Variable_BuiltIn_RegisterInstance();
void Variable_BuiltIn_RegisterGlobals();

// The phy_* variables, numbered in their registration order from 0
// (phy_rotation) to 22 (phy_col_normal_y), are answered by the physics glue
// once it plugs in here; until then reads fail and writes do nothing.
using PhysicsVariableGetter = bool (*)(CInstance* self, int32_t variable, int32_t index, ScriptValue* out);
using PhysicsVariableSetter = bool (*)(CInstance* self, int32_t variable, int32_t index, const ScriptValue* value);
void Variable_BuiltIn_SetPhysicsAccess(PhysicsVariableGetter getter, PhysicsVariableSetter setter);

// Once the game file is chosen: unless it is set already, the working
// directory becomes the game file's folder (up to its last "/", else its
// last "\\", else empty), without the separator.
void Variable_InitWorkingDirectory(const char* gameFilePath);
// The working_directory value ("" while unset).
const char* Variable_WorkingDirectory();
// Shutdown: the working directory and an assigned error_last are freed.
void Variable_FreeWorkingDirectory();

// State that other modules publish for the variables to read, until they
// keep it themselves: the ds_map of the asynchronous event being dispatched
// (-1 when none), the microseconds between the starts of the last two
// steps, and the anti-aliasing levels the display offers (bit 1 two
// samples, bit 2 four, bit 3 eight).
extern int32_t g_AsyncLoad;
extern double g_DeltaTime;
extern int32_t g_DisplayAALevels;
