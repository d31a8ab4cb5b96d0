#pragma once
// The action family: the built-ins that the editor's drag-and-drop actions
// are stored as (action_*).  An object's event built from actions calls them
// in order with the instance as self.  InitActionFunctions
// (media_families.h) enters the whole family.
//
// The relative flag (argument_relative) is set from an action's relative box
// before the call, or by action_set_relative; the actions marked relative
// add their arguments to the instance's current values while it is on, and
// take positions relative to the instance's x and y.
//
// Argument rules of the family: a number meant as an integer is rounded half
// to even; positions, speeds, directions and scales are narrowed to 32-bit
// floats; flags are true from 0.5 on unless an action says otherwise.
#include <cstdint>
#include <span>

#include "builtins/function_math.h"
#include "script/script_value.h"

class CInstance;

// Argument readers (missing arguments read as 0 or as no text).
double ActionArg_Real(int32_t argc, const ScriptValue* args, int32_t i);
int32_t ActionArg_Int(int32_t argc, const ScriptValue* args, int32_t i);
float ActionArg_Float(int32_t argc, const ScriptValue* args, int32_t i);
bool ActionArg_Flag(int32_t argc, const ScriptValue* args, int32_t i);
// Whether the relative flag is on.
bool Action_Relative();
// The position (x, y) of arguments i and i + 1, relative to self when the
// relative flag is on.
void Action_Position(const CInstance* self, int32_t argc, const ScriptValue* args, int32_t i, float* x, float* y);

// Calls the first built-in of the table with this name, whoever built it (a
// script of the same name does not hide it).  False when there is none.
// The actions that do what a built-in of another family does call it this
// way, so that both behave alike.
bool Action_CallBuiltin(const char* name, ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                        ScriptValue* args);

// The table of the questions, code, score, drawing, particle, CD and other
// actions (function_action_more.cpp), and the action particle system's
// reset: no system, every type and emitter slot empty.
std::span<const MathFamilyEntry> ActionMoreFunctions();
void Action_ResetParticles();
