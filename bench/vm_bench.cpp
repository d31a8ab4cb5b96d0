// The VM on four QSL programs: recursive calls, an arithmetic loop, string
// building and a large array.  bench/compare_lua.sh runs the same programs
// in Lua and prints our time divided by Lua's.  BM_StringAppend/N builds one
// text of N appends (2N bytes); bench/compare_lua_append.sh compares it with
// Lua's table.concat idiom for the same text and prints how it scales.  The BM_Tree_ twins run them
// on the tree walker ("-oldexec"); bench/tree_vs_vm.sh prints its time
// divided by the VM's.
//
// Each benchmark compiles its program once and times whole runs.
//
// For instruction counts, "--runs=NAME:N" runs program NAME (Fib25,
// ArithmeticLoop, StringBuilding, ArrayFillAndSum, StringAppend) N times outside Google
// Benchmark (which picks its iteration counts by time), the runs inside
// RunFixed, e.g.
//   valgrind --tool=callgrind --toggle-collect='*RunFixed*' bench_vm_bench --runs=Fib25:1
// and "--disasm=NAME" prints the program's code words.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "foundation/memory_manager.h"
#include "script/builtin_vars.h"
#include "script/code.h"
#include "script/code_error.h"
#include "script/function_table.h"
#include "script/parser.h"
#include "script/tree_exec.h"
#include "script/variables.h"
#include "script/vm_call.h"
#include "script/vm_debug.h"
#include "script/vm_exec.h"
#include "world/instance.h"
#include "world/instance_table.h"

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
    self = new CInstance(0, 0, 100000, 0, false);
    InstanceTable_Insert(self);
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

struct Program {
    const char* name;
    const char* source;
    double expected;
};
const Program kFib25 = {"Fib25", "return fib(25);", 75025};
const Program kArithmeticLoop = {"ArithmeticLoop",
                                 "var i, s;\n"
                                 "s = 0;\n"
                                 "for (i = 0; i < 10000000; i += 1) s += (i * 3) mod 7;\n"
                                 "return s;",
                                 30000000};
const Program kStringBuilding = {"StringBuilding",
                                 "var i, j, s, n;\n"
                                 "n = 0;\n"
                                 "for (j = 0; j < 2000; j += 1) {\n"
                                 "  s = \"\";\n"
                                 "  for (i = 0; i < 100; i += 1) s += \"ab\";\n"
                                 "  if (s == \"\") n -= 1; else n += 1;\n"
                                 "}\n"
                                 "return n;",
                                 2000};
const Program kArrayFillAndSum = {"ArrayFillAndSum",
                                  "var i, s;\n"
                                  "for (i = 0; i < 100000; i += 1) a[i] = i;\n"
                                  "s = 0;\n"
                                  "for (i = 0; i < 100000; i += 1) s += a[i];\n"
                                  "return s;",
                                  4999950000.0};
// One text of 20,000 appends, to a local, an instance variable, a global
// and an array element (the instruction counts' form of BM_StringAppend).
const Program kStringAppend = {"StringAppend",
                               "var i, s; globalvar g;\n"
                               "s = \"\"; t = \"\"; g = \"\"; a[2] = \"\";\n"
                               "for (i = 0; i < 20000; i += 1) {\n"
                               "  s += \"ab\"; t = t + \"ab\"; g += \"ab\"; a[2] += \"ab\";\n"
                               "}\n"
                               "return (s == t) + (t == g) + (g == a[2]);",
                               3};
const Program* const kPrograms[] = {&kFib25, &kArithmeticLoop, &kStringBuilding, &kArrayFillAndSum, &kStringAppend};

// One text built by state.range(0) appends of "ab" to a local.
void BM_StringAppend(benchmark::State& state) {
    std::string source = "var s, i; s = \"\"; for (i = 0; i < " + std::to_string(state.range(0)) +
                         "; i += 1) s += \"ab\"; return s != \"\";";
    RunProgram(state, source.c_str(), 1);
}

template <bool Tree>
void BM_Fib25(benchmark::State& state) { RunProgram(state, kFib25.source, kFib25.expected, Tree); }
template <bool Tree>
void BM_ArithmeticLoop(benchmark::State& state) {
    RunProgram(state, kArithmeticLoop.source, kArithmeticLoop.expected, Tree);
}
template <bool Tree>
void BM_StringBuilding(benchmark::State& state) {
    RunProgram(state, kStringBuilding.source, kStringBuilding.expected, Tree);
}
template <bool Tree>
void BM_ArrayFillAndSum(benchmark::State& state) {
    RunProgram(state, kArrayFillAndSum.source, kArrayFillAndSum.expected, Tree);
}

// The fixed runs of "--runs=NAME:N"; false on a wrong result.
__attribute__((noinline)) bool RunFixed(CInstance* self, CCode* code, int32_t runs, double expected) {
    bool right = true;
    for (int32_t k = 0; k < runs; ++k) {
        ScriptValue result = ScriptValue_Zero();
        Code_Execute(self, self, code, &result);
        right = right && result.kind == VALUE_REAL && result.real == expected;
    }
    return right;
}

// "--disasm=NAME": the program's code words, as the disassembler prints them.
int DisassembleMode(const char* name) {
    for (const Program* program : kPrograms) {
        if (std::string(name) != program->name) continue;
        Setup();
        CCode code(program->source, false);
        if (!code.Compile("bench")) return 1;
        VM_DisassembleAll(code.Code(), &dbg_csol);
        if (std::string(name) == "Fib25") VM_DisassembleAll(g_fib->Code(), &dbg_csol);
        return 0;
    }
    return 1;
}

int RunsMode(const char* request) {
    std::string text(request);
    size_t colon = text.find(':');
    std::string name = text.substr(0, colon);
    int32_t runs = colon == std::string::npos ? 1 : std::atoi(text.c_str() + colon + 1);
    for (const Program* program : kPrograms) {
        if (name != program->name) continue;
        CInstance* self = Setup();
        CCode code(program->source, false);
        if (!code.Compile("bench")) {
            fprintf(stderr, "%s\n", Code_Error_LastText());
            return 1;
        }
        if (!RunFixed(self, &code, runs, program->expected)) {
            fprintf(stderr, "wrong result\n");
            return 1;
        }
        printf("%s: %d runs\n", program->name, runs);
        return 0;
    }
    fprintf(stderr, "unknown program %s\n", name.c_str());
    return 1;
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
BENCHMARK(BM_StringAppend)->Arg(200000)->Arg(2000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], "--runs=", 7) == 0) return RunsMode(argv[1] + 7);
    if (argc == 2 && std::strncmp(argv[1], "--disasm=", 9) == 0) return DisassembleMode(argv[1] + 9);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
