#pragma once
// The "Misc.." family of built-ins: events, variables by name, code run at
// run time, the debug console, external functions, the window handle, the
// process priority, the window title, the clipboard and the dates.
// InitMiscFunctions (general_families.h) enters them.
#include <cstdint>

#include "builtins/general_families.h"
#include "script/script_value.h"

class CInstance;

// show_debug_message(text): the text and a line break on the debug console;
// a real prints as string() would show it.  Result real 0.
void F_ShowDebugMessage(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
