#include "builtins/function_misc.h"

#include "builtins/function_external.h"
#include "foundation/console.h"
#include "script/function_table.h"

namespace {

// The text of a real as scripts see it: through the string built-in, so
// that both print numbers alike ("" when that built-in is missing).
void RealAsText(ScriptValue* arg, CInstance* self, CInstance* other, ScriptValue* text) {
    int32_t id = kUnknownFunctionId;
    if (Function_Find("string", &id) && id < kScriptIdBase) Function_Call(id, text, self, other, 1, arg);
}

}  // namespace

void F_ShowDebugMessage(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args) {
    ScriptValue_SetReal(result, 0);
    if (argc < 1) return;
    if (args[0].kind == VALUE_STRING) {
        dbg_csol.Output("%s\n", ScriptValue_Text(&args[0]));
        return;
    }
    ScriptValue text = ScriptValue_Zero();
    RealAsText(&args[0], self, other, &text);
    dbg_csol.Output("%s\n", text.kind == VALUE_STRING ? ScriptValue_Text(&text) : "");
    ScriptValue_Free(&text);
}

void InitMiscFunctions() {
    Function_Add("show_debug_message", F_ShowDebugMessage, 1);
    MiscFamily_AddExternalFunctions();
}
