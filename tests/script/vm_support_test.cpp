/*
 * Registers named QSL scripts, compiles them lazily, and runs test programs through CCode.
 * AddScript stores each script's name and text in a static deque and creates an uncompiled unit
 * over that stored text. It also installs kScripts and ScriptCode so calls by name reach
 * FindScript, ScriptCode and CallScript. RunProgram first re-registers the constant finder, the
 * argument variables and the three test built-ins, then compiles any pending scripts, then
 * compiles and executes the given program. The script table and g_countCalls persist across tests
 * until ClearScripts or the end of the process.
 */
#include "vm_support_test.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "script/code_error.h"
#include "script/function_table.h"
#include "script/parser.h"
#include "script/variables.h"
#include "script/vm_exec.h"
#include "foundation/memory_manager.h"
#include <utility>
#include "script/vm_call.h"

namespace vmtest {
namespace {

// One registered script; code is created by AddScript over source's buffer and deleted by
// ClearScripts.
struct Script {
    std::string name;
    std::string source;
    CCode* code;
};
// A deque: the units point into the texts, which must not move.
std::deque<Script>& Scripts() {
    static std::deque<Script> scripts;
    return scripts;
}
// Incremented on every call of test_count and never reset here, so tests compare CountCalls before
// and after a run.
int g_countCalls = 0;

// Linear search, so the first of two scripts with the same name wins; -1 when no script has the
// name.
int32_t FindScript(const char* name) {
    for (size_t i = 0; i < Scripts().size(); ++i)
        if (Scripts()[i].name == name) return static_cast<int32_t>(i);
    return -1;
}
CCode* ScriptCode(int32_t index) {
    // An index outside the table, such as FindScript's -1, gives nullptr, which makes CallScript
    // return false.
    return index >= 0 && index < static_cast<int32_t>(Scripts().size()) ? Scripts()[index].code : nullptr;
}
// What the tree walker calls (the VM opens its own frames): the caller's
// argument slots saved, the arguments put in, the slots restored afterwards.
bool CallScript(int32_t index, ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                ScriptValue* args) {
    CCode* code = ScriptCode(index);
    if (code == nullptr) return false;
    // Each caller slot is read back before being overwritten, so the callee sees only its own
    // arguments.
    ScriptValue saved[kArgumentSlotCount];
    for (int32_t i = 0; i < kArgumentSlotCount; ++i) {
        saved[i] = ScriptValue_Zero();
        Code_Argument_Get(i, &saved[i].kind, &saved[i].str, &saved[i].real);
        // Slots at or past argc are zeroed: with argc 2, slots 0 and 1 get args[0] and args[1] and
        // every later slot is zero.
        const ScriptValue value = i < argc ? args[i] : ScriptValue_Zero();
        Code_Argument_Set(i, value.kind, value.str, value.real);
    }
    bool ok = Code_Execute(self, other, code, result);
    // The caller's slots are restored whether or not Code_Execute succeeded.
    for (int32_t i = 0; i < kArgumentSlotCount; ++i) {
        Code_Argument_Set(i, saved[i].kind, saved[i].str, saved[i].real);
        // The text handed out by Code_Argument_Get is released once the slot has been set back.
        MEM_FREE(saved[i].str);
    }
    return ok;
}
const CallableProvider kScripts = {FindScript, nullptr, CallScript};

// The instance-target constants (the constants module is not part of these tests).
bool FindConstant(const char* name, ScriptValue* value) {
    // Each name maps to a negative real; e.g. "other" yields VALUE_REAL -2.
    static const std::map<std::string, double> kConstants = {
        {"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"local", -7}};
    auto found = kConstants.find(name);
    if (found == kConstants.end()) return false;
    *value = ScriptValue{VALUE_REAL, nullptr, found->second};
    return true;
}

// argument0 .. argument15, argument[i] and argument_count, as the built-in
// variable families register them (they are not part of these tests).
bool GetArgumentSlot(int32_t slot, ScriptValue* out) {
    *out = ScriptValue_Zero();
    // A slot outside the range reads slot 0, so argument[99] gives argument0's value.
    if (slot < 0 || slot >= kArgumentSlotCount) slot = 0;
    char* text = nullptr;
    Code_Argument_Get(slot, &out->kind, &text, &out->real);
    // Only a string keeps its text; for any other kind the text from Code_Argument_Get is freed
    // and str stays null.
    out->str = out->kind == VALUE_STRING ? text : nullptr;
    if (out->kind != VALUE_STRING) MEM_FREE(text);
    return true;
}
// One getter per slot number; the instance and index parameters are ignored.
template <int Slot>
bool GetArgumentN(CInstance*, int32_t, ScriptValue* out) { return GetArgumentSlot(Slot, out); }
bool GetArgumentArray(CInstance*, int32_t index, ScriptValue* out) { return GetArgumentSlot(index, out); }
bool GetArgumentCount(CInstance*, int32_t, ScriptValue* out) {
    *out = ScriptValue{VALUE_REAL, nullptr, static_cast<double>(VM_ArgumentCount())};
    return true;
}
// The fold expression registers argument0 up to the last slot below kArgumentSlotCount, each with
// its own GetArgumentN.
template <int... Slots>
void AddArgumentVariables(std::integer_sequence<int, Slots...>) {
    (Variable_BuiltIn_Add(("argument" + std::to_string(Slots)).c_str(), GetArgumentN<Slots>, nullptr, true, false),
     ...);
}

void TestSum(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    double sum = 0;
    // Non-real arguments count as 0: test_sum(1, "a", 2) returns 3.
    for (int32_t i = 0; i < argc; ++i) sum += args[i].kind == VALUE_REAL ? args[i].real : 0;
    ScriptValue_SetReal(result, sum);
}
void TestConcat(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue* args) {
    // Reads exactly two arguments, matching its registered count of 2; ("a", "b") gives "ab".
    std::string text = std::string(ScriptValue_Text(&args[0])) + ScriptValue_Text(&args[1]);
    ScriptValue_SetString(result, text.c_str());
}
void TestCount(ScriptValue* result, CInstance*, CInstance*, int32_t, ScriptValue*) {
    // Pre-increment, so the first call returns 1 and the second 2.
    ScriptValue_SetReal(result, ++g_countCalls);
}

}  // namespace

void AddScript(const char* name, const char* source) {
    Function_SetScriptProvider(&kScripts);
    VM_SetScriptCodeSource(ScriptCode);
    // The text must outlive the unit: keep it in the table first.
    Scripts().push_back(Script{name, source, nullptr});
    Script& script = Scripts().back();
    script.code = new CCode(script.source.c_str(), false);
}

// Scripts compile lazily, once all are known (they may call each other).
static void CompileScripts() {
    for (Script& script : Scripts()) {
        // Units already compiled are skipped, so each RunProgram compiles only scripts added since
        // the last run.
        if (script.code->IsCompiled()) continue;
        EXPECT_TRUE(script.code->Compile(script.name.c_str())) << Code_Error_LastText();
    }
}

void ClearScripts() {
    // The providers stay installed; afterwards FindScript finds nothing and calls by name fail.
    for (Script& script : Scripts()) delete script.code;
    Scripts().clear();
}

// Other tests of this program replace the constant finder and empty the
// tables, so everything is checked and put back before every run.
void RegisterBuiltIns() {
    Code_SetConstantFinder(FindConstant);
    // argument0 stands for the whole family: if it is missing, all the argument variables are
    // added again.
    if (Variable_BuiltIn_Find("argument0") < 0) {
        Variable_BuiltIn_Add("argument", GetArgumentArray, nullptr, true, false);
        Variable_BuiltIn_Add("argument_count", GetArgumentCount, nullptr, true, false);
        AddArgumentVariables(std::make_integer_sequence<int, kArgumentSlotCount>());
    }
    int32_t id;
    if (!Function_Find("test_sum", &id)) {
        // test_sum stands for all three; its count -1 lets it take any number of arguments.
        Function_Add("test_sum", TestSum, -1);
        Function_Add("test_concat", TestConcat, 2);
        Function_Add("test_count", TestCount, 0);
    }
}

int CountCalls() { return g_countCalls; }

ScriptValue RunProgram(const char* source, CInstance* self, CInstance* other) {
    RegisterBuiltIns();
    CompileScripts();
    CCode code(source, false);
    // Stays -999 when compilation fails or the program returns nothing.
    ScriptValue result{VALUE_REAL, nullptr, -999};
    if (!code.Compile("test")) {
        ADD_FAILURE() << "compile failed: " << Code_Error_LastText() << "\n" << source;
        return result;
    }
    // The success flag of Code_Execute is ignored; the caller sees whatever result holds.
    Code_Execute(self, other, &code, &result);
    return result;
}

double RunReal(const char* source, CInstance* self) {
    ScriptValue value = RunProgram(source, self, self);
    // On a kind mismatch the failure is recorded but the real field is still returned.
    EXPECT_EQ(value.kind, VALUE_REAL) << source;
    double real = value.real;
    ScriptValue_Free(&value);
    return real;
}

std::string RunString(const char* source, CInstance* self) {
    ScriptValue value = RunProgram(source, self, self);
    EXPECT_EQ(value.kind, VALUE_STRING) << source;
    // A non-string result gives "<real>", so string comparisons fail visibly.
    std::string text = value.kind == VALUE_STRING ? ScriptValue_Text(&value) : "<real>";
    ScriptValue_Free(&value);
    return text;
}

}  // namespace vmtest
