#pragma once
// The operators of the compiler side of the script engine: constant folding
// applies them at compile time and the tree-walking executor at run time, so
// both follow the same rules and raise the same messages.  Operators are
// named by their token kinds.  A type error is recorded through Code_Error
// at the given position and the function returns false, leaving the left
// operand as it was; on success the result replaces the (left) operand.
#include <cstddef>
#include <cstdint>

#include "script/code_error.h"
#include "script/script_value.h"

// The longest text that "real * string" may build.  The count comes from the
// script, so without a bound one expression could ask for gigabytes.
constexpr size_t kMaxRepeatedStringLength = 16 * 1024 * 1024;

// A real counts as true from this value up.
constexpr double kTruthThreshold = 0.5;

bool Code_Operator_Unary(const CodeUnitText* code, int32_t position, int32_t op, ScriptValue* value);
bool Code_Operator_Binary(const CodeUnitText* code, int32_t position, int32_t op, ScriptValue* left,
                          const ScriptValue* right);
