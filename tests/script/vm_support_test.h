#pragma once
// Helpers of the VM tests: compiling and running QSL through CCode with
// test instances, scripts and a few test built-ins.
#include <string>

#include "script/code.h"
#include "script/script_value.h"

class CInstance;

namespace vmtest {

// Makes a script callable by name from QSL (compiled as a program).
void AddScript(const char* name, const char* source);
void ClearScripts();
// Registers the test built-ins once: test_sum(any), test_concat(2), test_count(0).
void RegisterBuiltIns();
// Calls of test_count so far.
int CountCalls();

// Compiles and runs a program; the value it returns (real -999 when it returns none).
ScriptValue RunProgram(const char* source, CInstance* self = nullptr, CInstance* other = nullptr);
double RunReal(const char* source, CInstance* self = nullptr);
std::string RunString(const char* source, CInstance* self = nullptr);

}  // namespace vmtest
