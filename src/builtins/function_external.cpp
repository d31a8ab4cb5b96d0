/*
 * Turns script calls into calls on shared-library functions and into launches of other programs,
 * and enters these built-ins in the function table. The define handlers read names as text and
 * numbers rounded to int32. They check the argument count and type codes, fill a fixed array of
 * argument types and pass it to DLL_Define, whose id becomes the script's result. The call
 * handlers pass that id and the remaining arguments to DLL_Call, which writes the result. The
 * three Add functions at the end are the only entry points, and the external_* set is skipped on
 * restricted runs.
 */
#include "builtins/function_external.h"

#include <cstdint>

#include "foundation/console.h"
#include "foundation/int_math.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "services/extension_dll.h"
#include "services/extension_programs.h"
#include "world/command_line.h"

namespace {

// Gives every handler the built-in signature; [[maybe_unused]] covers handlers that ignore some of
// the parameters.
#define EXTERNAL_HANDLER(name)                                                                            \
    void name([[maybe_unused]] ScriptValue* result, [[maybe_unused]] CInstance* self,                     \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int32_t argc,                           \
              [[maybe_unused]] ScriptValue* args)

// external_define's fixed arguments: dll, name, call type, result type, count.
constexpr int32_t kDefineFixedArguments = 5;

// Any non-string reads as the empty string, so a number given as a library name arrives as "".
const char* Text(const ScriptValue& value) { return value.kind == VALUE_STRING ? ScriptValue_Text(&value) : ""; }

// Any non-real reads as 0; reals round to the nearest int32, e.g. 2.6 gives 3.
int32_t Nearest(const ScriptValue& value) { return int_math::RoundToInt32(value.kind == VALUE_REAL ? value.real : 0.0); }

// Defines and answers the id, or -1 with the script's error.
void Define(ScriptValue* result, const ScriptValue& dll, const ScriptValue& name, int32_t convention, int32_t argc,
            const int32_t* types, bool stringResult) {
    // Any result type other than kDLLTypeString is passed on as kDLLTypeReal.
    int32_t id = DLL_Define(Text(dll), Text(name), convention, argc, types,
                            stringResult ? kDLLTypeString : kDLLTypeReal);
    ScriptValue_SetReal(result, id);
    // The result is already -1 before the error shows, so the script still receives it.
    if (id == -1) Error_Show_Action("Error defining an external function.", false);
}

EXTERNAL_HANDLER(F_ExternalDefine) {
    // The argc < 5 test runs first, so args[4] is never read from a shorter list. The sum is
    // widened to int64_t so that a huge count cannot overflow. Example: argc 7 with args[4] = 2
    // passes, but args[4] = 3 fails.
    if (argc < kDefineFixedArguments || argc != int64_t{Nearest(args[4])} + kDefineFixedArguments) {
        Error_Show_Action("Wrong number of arguments to external_define()", false);
        return;
    }
    int32_t count = Nearest(args[4]);
    // The count test above guarantees count equals argc - 5, so count is never negative here.
    if (count > kDLLMaxArguments) {
        Error_Show_Action("DLL functions can have at most 16 arguments", false);
        return;
    }
    int32_t types[kDLLMaxArguments] = {};
    for (int32_t i = 0; i < count; ++i) {
        int32_t type = Nearest(args[kDefineFixedArguments + i]);
        // Above kDLLMaxMixedArguments, any nonzero type code is refused.
        if (count > kDLLMaxMixedArguments && type != 0) {
            Error_Show_Action("DLL functions with more than 4 arguments cannot have string arguments", false);
            return;
        }
        // Any type code other than kDLLTypeString is stored as kDLLTypeReal.
        types[i] = type == kDLLTypeString ? kDLLTypeString : kDLLTypeReal;
    }
    Define(result, args[0], args[1], Nearest(args[2]), count, types, Nearest(args[3]) == kDLLTypeString);
}

// external_defineN for N = 0..4: (dll, name, type 1 .. type N, result type).
template <int32_t N>
EXTERNAL_HANDLER(F_ExternalDefineMixed) {
    int32_t types[kDLLMaxArguments] = {};
    // The result type follows the N types. For N = 2, args[2] and args[3] are the types and
    // args[4] is the result type, giving the 5 that the table lists.
    for (int32_t i = 0; i < N; ++i) types[i] = Nearest(args[2 + i]) == kDLLTypeString ? kDLLTypeString : kDLLTypeReal;
    Define(result, args[0], args[1], kDLLConventionC, N, types, Nearest(args[2 + N]) == kDLLTypeString);
}

// external_defineN for N = 5..8: (dll, name, result type), reals only.
template <int32_t N>
EXTERNAL_HANDLER(F_ExternalDefineReals) {
    int32_t types[kDLLMaxArguments] = {};
    // The argument types stay as the array's zeros; only the result type is read, from args[2].
    Define(result, args[0], args[1], kDLLConventionC, N, types, Nearest(args[2]) == kDLLTypeString);
}

// external_call(id, arguments...) and external_callN(id, N arguments): the
// layer checks the count against the definition and reads no more.
EXTERNAL_HANDLER(F_ExternalCall) {
    // With no id given, the result is left untouched.
    if (argc < 1) return;
    // Every external_callN shares this handler; the table's count fixes how many arguments arrive,
    // e.g. 3 for external_call2.
    DLL_Call(Nearest(args[0]), argc - 1, args + 1, result);
}

EXTERNAL_HANDLER(F_ExternalFree) {
    DLL_Free(Text(args[0]));
    ScriptValue_SetReal(result, 0);
}

void ProgramResult(ScriptValue* result, bool started, const ScriptValue& program) {
    if (!started) dbg_csol.Output("Cannot execute %s\n", Text(program));
    ScriptValue_SetReal(result, started ? 0 : -1);
}

EXTERNAL_HANDLER(F_ExecuteProgram) {
    // Only a real of at least 0.5 waits: 1 waits, while 0.4 or a string does not.
    bool wait = args[2].kind == VALUE_REAL && args[2].real >= 0.5;
    ProgramResult(result, Execute_Program(Text(args[0]), Text(args[1]), nullptr, wait), args[0]);
}

EXTERNAL_HANDLER(F_ExecuteShell) {
    ProgramResult(result, Execute_Shell(Text(args[0]), Text(args[1]), nullptr), args[0]);
}

// action_webpage(address): the address (or document) opened as the desktop
// opens it, with no parameters, in the current folder.
EXTERNAL_HANDLER(F_ActionWebpage) {
    // No result is set; failure only shows an error.
    if (!Execute_Shell(Text(args[0]), nullptr, nullptr)) Error_Show_Action("Failed to open the webpage.", false);
}

struct Entry {
    const char* name;
    BuiltinHandler handler;
    int32_t argc;
};

// external_define and external_call carry -1 and check their own counts.
constexpr Entry kExternalFunctions[] = {
    {"external_define", F_ExternalDefine, -1},
    {"external_call", F_ExternalCall, -1},
    {"external_free", F_ExternalFree, 1},
    {"external_define0", F_ExternalDefineMixed<0>, 3},
    {"external_define1", F_ExternalDefineMixed<1>, 4},
    {"external_define2", F_ExternalDefineMixed<2>, 5},
    {"external_define3", F_ExternalDefineMixed<3>, 6},
    {"external_define4", F_ExternalDefineMixed<4>, 7},
    {"external_call0", F_ExternalCall, 1},
    {"external_call1", F_ExternalCall, 2},
    {"external_call2", F_ExternalCall, 3},
    {"external_call3", F_ExternalCall, 4},
    {"external_call4", F_ExternalCall, 5},
    {"external_call5", F_ExternalCall, 6},
    {"external_call6", F_ExternalCall, 7},
    {"external_call7", F_ExternalCall, 8},
    {"external_call8", F_ExternalCall, 9},
    {"external_define5", F_ExternalDefineReals<5>, 3},
    {"external_define6", F_ExternalDefineReals<6>, 3},
    {"external_define7", F_ExternalDefineReals<7>, 3},
    {"external_define8", F_ExternalDefineReals<8>, 3},
};

constexpr Entry kProgramFunctions[] = {
    {"execute_program", F_ExecuteProgram, 3},
    {"execute_shell", F_ExecuteShell, 2},
};

}  // namespace

void MiscFamily_AddExternalFunctions() {
    // On restricted runs none of the external_* names are entered at all.
    if (g_RunSettings.restrictedPlatform) return;
    for (const Entry& entry : kExternalFunctions) Function_Add(entry.name, entry.handler, entry.argc);
}

void FileFamily_AddProgramFunctions() {
    for (const Entry& entry : kProgramFunctions) Function_Add(entry.name, entry.handler, entry.argc);
}

void ActionFamily_AddWebPageFunction() { Function_Add("action_webpage", F_ActionWebpage, 1); }
