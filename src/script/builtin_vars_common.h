#pragma once
// What the getters and setters of the built-in variables share: reading the
// assigned value by the setters' rules and writing results.  Only the
// builtin_vars_*.cpp files include it.
#include <cstdint>

#include "foundation/int_math.h"
#include "script/script_value.h"
#include "script/variables.h"

class CInstance;

namespace builtin_vars {

// Elements of the background_* and view_* arrays, and of alarm.
constexpr int32_t kLayerCount = 8;

// Setters read the real part whatever the value's kind.
inline double Real(const ScriptValue* value) { return value->real; }
inline int32_t Integer(const ScriptValue* value) { return int_math::RoundToInt32(value->real); }
inline bool Boolean(const ScriptValue* value) { return Integer(value) > 0.5; }
inline float Single(const ScriptValue* value) { return static_cast<float>(value->real); }
// The string rows take the value's text; null for a value without one.
inline const char* Text(const ScriptValue* value) {
    return value->kind == VALUE_STRING && value->str != nullptr ? value->str : nullptr;
}

inline bool Answer(ScriptValue* out, double real) {
    ScriptValue_SetReal(out, real);
    return true;
}
// A string result; a null text gives a string without text.
inline bool AnswerText(ScriptValue* out, const char* text) {
    ScriptValue_SetString(out, text);
    return true;
}

// An index outside 0 .. count - 1 uses element 0.
inline int32_t Element(int32_t index, int32_t count) { return index >= 0 && index < count ? index : 0; }

inline void Add(const char* name, BuiltInGetter getter, BuiltInSetter setter, bool perInstance) {
    Variable_BuiltIn_Add(name, getter, setter, setter != nullptr, perInstance);
}

}  // namespace builtin_vars
