/*
 * Calls built-ins by name in tests, the way the VM does. EnterBuiltins registers a family and
 * reports how many entries it added; CallBuiltin finds the entry, checks the argument count,
 * builds script values, calls the handler and copies the result out before freeing every value;
 * the Real and Text forms also check the result's kind.
 */
#include "support/builtin_call.h"

#include <gtest/gtest.h>

#include <vector>

#include "script/function_table.h"

namespace qmtest {

int32_t EnterBuiltins(void (*init)()) {
    const int32_t before = Function_Count();
    init();
    // The count of entries the registration added, measured as the table's growth.
    return Function_Count() - before;
}

BuiltinResult CallBuiltin(const char* name, std::initializer_list<BuiltinArg> list) {
    int32_t id = kUnknownFunctionId;
    // An unknown name fails the test; id then stays kUnknownFunctionId, and a null entry gives the
    // default real 0 result.
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    FunctionEntry* entry = Function_Entry(id);
    if (entry == nullptr) return {};
    auto argc = static_cast<int32_t>(list.size());
    EXPECT_TRUE(entry->argument_count == kAnyArgumentCount || entry->argument_count == argc) << name;
    std::vector<ScriptValue> args;
    for (const BuiltinArg& a : list) {
        ScriptValue v = ScriptValue_Zero();
        if (a.is_string) ScriptValue_SetString(&v, a.text.c_str());
        else v.real = a.real;
        args.push_back(v);
    }
    ScriptValue out = ScriptValue_Zero();
    entry->handler(&out, nullptr, nullptr, argc, args.data());
    // The text is copied out before `out` is freed.
    BuiltinResult r{out.kind, out.kind == VALUE_STRING ? ScriptValue_Text(&out) : "", out.real};
    ScriptValue_Free(&out);
    // The arguments are freed only after the handler has returned.
    for (ScriptValue& v : args) ScriptValue_Free(&v);
    return r;
}

double CallBuiltinReal(const char* name, std::initializer_list<BuiltinArg> list) {
    BuiltinResult r = CallBuiltin(name, list);
    EXPECT_EQ(r.kind, VALUE_REAL) << name;
    return r.real;
}

std::string CallBuiltinText(const char* name, std::initializer_list<BuiltinArg> list) {
    BuiltinResult r = CallBuiltin(name, list);
    EXPECT_EQ(r.kind, VALUE_STRING) << name;
    return r.text;
}

}  // namespace qmtest
