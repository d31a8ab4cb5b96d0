// The VM on four QSL programs: recursive calls, an arithmetic loop, string
// building and a large array.  bench/compare_lua.sh runs the same programs
// in Lua and prints our time divided by Lua's.  The BM_Tree_ twins run them
// on the tree walker ("-oldexec"); bench/tree_vs_vm.sh prints its time
// divided by the VM's.
//
// Each benchmark compiles its program once and times whole runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>

#include "foundation/memory_manager.h"
#include "script/builtin_vars.h"
#include "script/code.h"
#include "script/code_error.h"
#include "script/function_table.h"
#include "script/instance_lookup.h"
#include "script/parser.h"
#include "script/tree_exec.h"
#include "script/variables.h"
#include "script/vm_call.h"
#include "script/vm_exec.h"

namespace {


// One script, fib, for the recursive benchmark.
const char* const kFibSource =
    "if (argument0 < 2) return argument0;\n"
    "return fib(argument0 - 1) + fib(argument0 - 2);";
CCode* g_fib = nullptr;
int32_t FindScript(const char* name) { return std::string(name) == "fib" ? 0 : -1; }
CCode* ScriptCode(int32_t index) { return index == 0 ? g_fib : nullptr; }
// What the tree walker calls (the VM opens its own frames).
bool CallScript(int32_t index, ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                ScriptValue* args) {
    CCode* code = ScriptCode(index);
    if (code == nullptr) return false;
    ScriptValue saved[kArgumentSlotCount];
    for (int32_t i = 0; i < argc; ++i) {
        saved[i] = ScriptValue_Zero();
        Code_Argument_Get(i, &saved[i].kind, &saved[i].str, &saved[i].real);
        Code_Argument_Set(i, args[i].kind, args[i].str, args[i].real);
    }
    bool ok = Code_Execute(self, other, code, result);
    for (int32_t i = 0; i < argc; ++i) {
        Code_Argument_Set(i, saved[i].kind, saved[i].str, saved[i].real);
        MEM_FREE(saved[i].str);
    }
    return ok;
}
const CallableProvider kScripts = {FindScript, nullptr, CallScript};

bool FindConstant(const char* name, ScriptValue* value) {
    if (std::string(name) != "self") return false;
    *value = ScriptValue{VALUE_REAL, nullptr, -1};
    return true;
}

CInstance* Setup() {
    static CInstance* self = nullptr;
    if (self != nullptr) return self;
    Variable_Init();
    Variable_BuiltIn_Init();  // the built-in variables as a game has them
    Code_SetConstantFinder(FindConstant);
    Code_SetTreeExecutor(TreeExec_Run);
    Function_SetScriptProvider(&kScripts);
    VM_SetScriptCodeSource(ScriptCode);
    g_fib = new CCode(kFibSource, false);
    if (!g_fib->Compile("fib")) fprintf(stderr, "%s\n", Code_Error_LastText());
    self = InstanceLookup_AddStandIn(100000, 0);
    return self;
}

// Compiled units keep their tree, so one compilation serves both executors.
void RunProgram(benchmark::State& state, const char* source, double expected, bool treeWalker = false) {
    CInstance* self = Setup();
    CCode code(source, false);
    if (!code.Compile("bench")) {
        state.SkipWithError(Code_Error_LastText());
        return;
    }
    Code_SetOldExec(treeWalker);
    for (auto _ : state) {
        ScriptValue result = ScriptValue_Zero();
        Code_Execute(self, self, &code, &result);
        if (result.kind != VALUE_REAL || result.real != expected) {
            state.SkipWithError("wrong result");
            break;
        }
        benchmark::DoNotOptimize(result.real);
    }
    Code_SetOldExec(false);
}

template <bool Tree>
void BM_Fib25(benchmark::State& state) { RunProgram(state, "return fib(25);", 75025, Tree); }

template <bool Tree>
void BM_ArithmeticLoop(benchmark::State& state) {
    RunProgram(state,
               "var i, s;\n"
               "s = 0;\n"
               "for (i = 0; i < 10000000; i += 1) s += (i * 3) mod 7;\n"
               "return s;",
               30000000, Tree);
}

template <bool Tree>
void BM_StringBuilding(benchmark::State& state) {
    RunProgram(state,
               "var i, j, s, n;\n"
               "n = 0;\n"
               "for (j = 0; j < 2000; j += 1) {\n"
               "  s = \"\";\n"
               "  for (i = 0; i < 100; i += 1) s += \"ab\";\n"
               "  if (s == \"\") n -= 1; else n += 1;\n"
               "}\n"
               "return n;",
               2000, Tree);
}

template <bool Tree>
void BM_ArrayFillAndSum(benchmark::State& state) {
    RunProgram(state,
               "var i, s;\n"
               "for (i = 0; i < 100000; i += 1) a[i] = i;\n"
               "s = 0;\n"
               "for (i = 0; i < 100000; i += 1) s += a[i];\n"
               "return s;",
               4999950000.0, Tree);
}

// The same work through a two-index array: the tree walker refuses an index
// of 32000 or more, so this form is the one both executors run.
template <bool Tree>
void BM_ArrayFillAndSum2D(benchmark::State& state) {
    RunProgram(state,
               "var i, s;\n"
               "for (i = 0; i < 100000; i += 1) a[i div 1000, i mod 1000] = i;\n"
               "s = 0;\n"
               "for (i = 0; i < 100000; i += 1) s += a[i div 1000, i mod 1000];\n"
               "return s;",
               4999950000.0, Tree);
}

BENCHMARK(BM_Fib25<false>)->Name("BM_Fib25")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArithmeticLoop<false>)->Name("BM_ArithmeticLoop")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBuilding<false>)->Name("BM_StringBuilding")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFillAndSum<false>)->Name("BM_ArrayFillAndSum")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fib25<true>)->Name("BM_Tree_Fib25")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArithmeticLoop<true>)->Name("BM_Tree_ArithmeticLoop")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBuilding<true>)->Name("BM_Tree_StringBuilding")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFillAndSum2D<false>)->Name("BM_ArrayFillAndSum2D")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFillAndSum2D<true>)->Name("BM_Tree_ArrayFillAndSum2D")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
