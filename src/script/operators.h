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

// What a concatenation reports when its text would pass kMaxStringLength.
constexpr char kConcatenationTooLong[] = "String concatenation result is too long.";

// A real counts as true from this value up.
constexpr double kTruthThreshold = 0.5;

bool Code_Operator_Unary(const CodeUnitText* code, int32_t position, int32_t op, ScriptValue* value);
bool Code_Operator_Binary(const CodeUnitText* code, int32_t position, int32_t op, ScriptValue* left,
                          const ScriptValue* right);
// The same for running code (the tree walker): a concatenation whose text
// would pass kMaxStringLength is an ordinary run-time error, reported through
// the error reporter and not recorded; the left operand stays as it was and
// the call succeeds, so `s += t` keeps s and the code goes on.  (Folding
// keeps the recorded error: such a constant does not compile.)
bool Code_Operator_Binary_Run(const CodeUnitText* code, int32_t position, int32_t op, ScriptValue* left,
                              const ScriptValue* right);
