#pragma once
// The "Math.." family of built-ins: numbers, random numbers, rounding,
// trigonometry, min/max and friends, points and vectors, and the string
// built-ins (function_string.cpp).  InitMathFunctions (general_families.h)
// enters the maths built-ins and then the string ones.
//
// Argument reading shared by both halves of the family.  A handler may be
// called with fewer arguments than it reads (script_execute-style callers
// pass what they have), so every reader answers 0 or "absent" for a missing
// argument instead of reading past the array.
#include <cstdint>
#include <span>

#include "builtins/general_families.h"
#include "script/function_table.h"
#include "script/script_value.h"

// One row of the family's registration tables.
struct MathFamilyEntry {
    const char* name;
    BuiltinHandler handler;
    int32_t argument_count;  // or kAnyArgumentCount
};

// Enters the rows with Function_Add, in table order.
void MathFamily_Add(std::span<const MathFamilyEntry> table);

// The real field of argument i, whatever its kind; 0 when it is missing.
double MathArg_Real(int32_t argc, const ScriptValue* args, int32_t i);

// Argument i rounded to the nearest integer, halves to even, as a signed
// 32-bit integer (a NaN or an out-of-range value gives INT32_MIN, as the
// processor's conversion does).
int32_t MathArg_Nearest(int32_t argc, const ScriptValue* args, int32_t i);

// Argument i truncated toward zero into a signed 32-bit integer (INT32_MIN
// outside the range).
int32_t MathArg_Trunc32(int32_t argc, const ScriptValue* args, int32_t i);

// True when argument i exists and has the string kind.
bool MathArg_IsString(int32_t argc, const ScriptValue* args, int32_t i);

// The text of argument i: null ("absent") when it is missing or not a
// string, "" for an empty string, else the string's text.
const char* MathArg_Text(int32_t argc, const ScriptValue* args, int32_t i);
