#pragma once
// Calling a built-in by name through the function table, as the VM calls it:
// the argument count checked against the table entry, the result cleared to
// real 0 before the call.  The test enters the family of built-ins it calls
// (EnterBuiltins) before the first call.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "script/script_value.h"

namespace qmtest {

// Runs a family's registration (InitMathFunctions and the like) and returns
// how many built-ins it entered into the table.
int32_t EnterBuiltins(void (*init)());

// One argument of a call: a real or a string.
struct BuiltinArg {
    BuiltinArg(double r) : real(r) {}
    BuiltinArg(int r) : real(r) {}
    BuiltinArg(const char* s) : is_string(true), text(s) {}
    bool is_string = false;
    std::string text;
    double real = 0.0;
};

// What a built-in returned: `text` is set only when `kind` is VALUE_STRING.
struct BuiltinResult {
    int32_t kind = VALUE_REAL;
    std::string text;
    double real = 0.0;
};

// Fails the calling test when the name is not in the table or the table's
// argument count does not allow this many arguments.
BuiltinResult CallBuiltin(const char* name, std::initializer_list<BuiltinArg> list = {});
// A call that must give a real.
double CallBuiltinReal(const char* name, std::initializer_list<BuiltinArg> list = {});
// A call that must give a string.
std::string CallBuiltinText(const char* name, std::initializer_list<BuiltinArg> list = {});

}  // namespace qmtest
