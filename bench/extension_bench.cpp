// 1,000,000 calls of a shared-library function from QSL (external_call of
// libt's add2, through dlopen and libffi) against Lua 5.4 calling a C
// function of the same work through its C API, in the same run.  Prints
// our time divided by Lua's (below 1.0: we are faster).
#include <benchmark/benchmark.h>
#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>

#include <cstdio>
#include <map>
#include <string>

#include "builtins/function_external.h"
#include "script/builtin_vars.h"
#include "script/code.h"
#include "script/code_error.h"
#include "script/function_table.h"
#include "script/variables.h"
#include "services/extension_dll.h"
#include "world/instance.h"
#include "world/instance_table.h"

namespace {

constexpr int kCalls = 1000000;

// The first call sets up variables, the external-call built-ins and one instance; later calls
// reuse that instance.
CInstance* Setup() {
    static CInstance* self = nullptr;
    if (self != nullptr) return self;
    Variable_Init();
    Variable_BuiltIn_Init();
    MiscFamily_AddExternalFunctions();
    self = new CInstance(0, 0, 100000, 0, false);
    InstanceTable_Insert(self);
    return self;
}

void BM_QslExternalCall(benchmark::State& state) {
    CInstance* self = Setup();
    // The argument types stay zero-initialised. A negative id means the function could not be
    // defined, and the benchmark skips.
    int32_t types[kDLLMaxArguments] = {};
    int32_t id = DLL_Define(QM_BENCH_LIBT, "add2", kDLLConventionC, 2, types, kDLLTypeReal);
    if (id < 0) {
        state.SkipWithError("libt does not load");
        return;
    }
    // The program adds 1 to s through add2 kCalls times, so a correct run returns exactly kCalls.
    std::string source = "var i, s;\ns = 0;\nfor (i = 0; i < " + std::to_string(kCalls) +
                         "; i += 1) s = external_call(" + std::to_string(id) + ", s, 1);\nreturn s;";
    // The program is compiled once, outside the timed loop, so iterations measure the calls and
    // not the compiling.
    CCode code(source.c_str(), false);
    if (!code.Compile("bench")) {
        state.SkipWithError(Code_Error_LastText());
        return;
    }
    for (auto _ : state) {
        ScriptValue result = ScriptValue_Zero();
        Code_Execute(self, self, &code, &result);
        if (result.kind != VALUE_REAL || result.real != kCalls) {
            state.SkipWithError("wrong result");
            break;
        }
        benchmark::DoNotOptimize(result.real);
    }
}

// Lua's side of the same work: both arguments are checked as numbers, and their sum is pushed as
// the one result.
int LuaAdd2(lua_State* lua) {
    lua_pushnumber(lua, luaL_checknumber(lua, 1) + luaL_checknumber(lua, 2));
    return 1;
}

void BM_LuaCFunction(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_register(lua, "add2", LuaAdd2);
    // Copying the global into a local keeps a global lookup out of each call.
    std::string source = "local add2 = add2\nlocal s = 0\nfor i = 1, " + std::to_string(kCalls) +
                         " do s = add2(s, 1) end\nreturn s";
    if (luaL_loadstring(lua, source.c_str()) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    // luaL_ref pops the compiled chunk and keeps it in the registry. It is pushed again each
    // iteration because lua_pcall consumes the function it calls.
    int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(lua, 0, 1, 0) != LUA_OK || lua_tonumber(lua, -1) != kCalls) {
            state.SkipWithError("wrong result");
            break;
        }
        // Pops the result so the stack does not grow across iterations.
        lua_pop(lua, 1);
    }
    lua_close(lua);
}

BENCHMARK(BM_QslExternalCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaCFunction)->Unit(benchmark::kMillisecond);

// The console report, and the mean time per run of each benchmark kept for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // GetAdjustedRealTime is the time per iteration in the benchmark's unit, milliseconds
        // here. A later run with the same name overwrites an earlier one.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ours = reporter.times.find("BM_QslExternalCall");
    auto lua = reporter.times.find("BM_LuaCFunction");
    // The ratio is printed only when both benchmarks ran and Lua's time is above zero.
    if (ours != reporter.times.end() && lua != reporter.times.end() && lua->second > 0)
        printf("external_call x %d: ours %.2f ms, Lua 5.4 %.2f ms, ratio %.2f\n", kCalls, ours->second, lua->second,
               ours->second / lua->second);
    benchmark::Shutdown();
    return 0;
}
