#pragma once
// Values for the data-structure tests: a script value that owns its text for
// the length of a test, a cell described as text, and a structure's written
// (ds string) form.
#include <cstdio>
#include <string>

#include "foundation/memory_manager.h"
#include "script/script_value.h"

namespace qmtest {

// A value that owns its text for the length of a test.  `&Val(2.0)` is the
// value's address, so a temporary can be handed to a setter in place.
class Val {
public:
    Val(double real) { m_value.real = real; }
    Val(const char* text) { ScriptValue_SetString(&m_value, text); }
    ~Val() { ScriptValue_Free(&m_value); }
    Val(const Val&) = delete;
    const ScriptValue* operator&() const { return &m_value; }
    ScriptValue* get() { return &m_value; }

private:
    ScriptValue m_value = ScriptValue_Zero();
};

// "none" for a missing cell, a string in double quotes, a real as %g.
inline std::string Describe(const ScriptValue* cell) {
    if (cell == nullptr) return "none";
    if (cell->kind == VALUE_STRING) return std::string("\"") + ScriptValue_Text(cell) + "\"";
    char text[64];
    snprintf(text, sizeof(text), "%g", cell->real);
    return text;
}

// What the structure's WriteToString gives, "<null>" when it gives nothing.
template <typename T>
std::string Written(const T& structure) {
    char* text = nullptr;
    structure.WriteToString(&text);
    std::string result = text != nullptr ? text : "<null>";
    MEM_FREE(text);
    return result;
}

}  // namespace qmtest
