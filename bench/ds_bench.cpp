// The ds built-ins from QSL: a ds_map filled and read with 1,000,000 string
// keys, a ds_list filled with 1,000,000 reals and read back by position and
// searched by value, and ds_grid region operations on a 1000 x 1000 grid.
// bench/compare_lua_ds.sh runs the map and list programs in Lua as well and
// prints our time divided by Lua's.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "builtins/function_ds.h"
#include "builtins/function_math.h"
#include "foundation/ds_table.h"
#include "script/builtin_vars.h"
#include "script/code.h"
#include "script/code_error.h"
#include "script/function_table.h"
#include "script/variables.h"
#include "world/instance.h"
#include "world/instance_table.h"

namespace {

// The first call sets up the variable tables, the math and ds built-ins and one instance; every
// later call returns that same instance.
CInstance* Setup() {
    static CInstance* self = nullptr;
    if (self != nullptr) return self;
    Variable_Init();
    Variable_BuiltIn_Init();
    InitMathFunctions();
    InitDSFunctions();
    self = new CInstance(0, 0, 100000, 0, false);
    InstanceTable_Insert(self);
    return self;
}

// The program is compiled once, outside the timed loop, so iterations measure only running it.
// Each result must be exactly the expected real; the exact compare holds because every expected
// value is a whole number or ends in .5, far below 2^53.
void RunProgram(benchmark::State& state, const char* source, double expected) {
    CInstance* self = Setup();
    CCode code(source, false);
    if (!code.Compile("bench")) {
        state.SkipWithError(Code_Error_LastText());
        return;
    }
    for (auto _ : state) {
        ScriptValue result = ScriptValue_Zero();
        Code_Execute(self, self, &code, &result);
        if (result.kind != VALUE_REAL || result.real != expected) {
            fprintf(stderr, "result %f\n", result.real);
            state.SkipWithError("wrong result");
            break;
        }
        benchmark::DoNotOptimize(result.real);
    }
    // Clears any tables a program left behind, for example after a wrong result stopped the loop
    // before the program's destroy calls ran.
    DsTables_DestroyAll();
}

// The expected value is 0 + 1 + ... + 999,999 = 999,999 x 1,000,000 / 2 = 499,999,500,000.
void BM_DsMapStringKeys(benchmark::State& state) {
    RunProgram(state,
               "var i, m, s;\n"
               "m = ds_map_create();\n"
               "for (i = 0; i < 1000000; i += 1) ds_map_add(m, \"k\" + string(i), i);\n"
               "s = 0;\n"
               "for (i = 0; i < 1000000; i += 1) s += ds_map_find_value(m, \"k\" + string(i));\n"
               "ds_map_destroy(m);\n"
               "return s;",
               499999500000.0);
}

// The reads sum i x 0.5, half the map's total: 249,999,750,000. The value 499999.5 sits at index
// 999,999 and is found 100 times.
void BM_DsListReals(benchmark::State& state) {
    RunProgram(state,
               "var i, l, s;\n"
               "l = ds_list_create();\n"
               "for (i = 0; i < 1000000; i += 1) ds_list_add(l, i * 0.5);\n"
               "s = 0;\n"
               "for (i = 0; i < 1000000; i += 1) s += ds_list_find_value(l, i);\n"
               "for (i = 0; i < 100; i += 1) s += ds_list_find_index(l, 499999.5);\n"
               "ds_list_destroy(l);\n"
               "return s;",
               249999750000.0 + 100 * 999999.0);
}

// g ends with 3 in columns 0 to 499 and 4 in columns 500 to 999, and h is twice g. That gives a
// sum of 7,000,000, a max of 8, a mean of g of 3.5, and 500 as the first column where h holds 8.
void BM_DsGridRegions(benchmark::State& state) {
    RunProgram(state,
               "var g, h, s;\n"
               "g = ds_grid_create(1000, 1000);\n"
               "h = ds_grid_create(1000, 1000);\n"
               "ds_grid_set_region(g, 0, 0, 999, 999, 1);\n"
               "ds_grid_add_region(g, 0, 0, 499, 999, 2);\n"
               "ds_grid_multiply_region(g, 500, 0, 999, 999, 4);\n"
               "ds_grid_set_grid_region(h, g, 0, 0, 999, 999, 0, 0);\n"
               "ds_grid_add_grid_region(h, g, 0, 0, 999, 999, 0, 0);\n"
               "s = ds_grid_get_sum(h, 0, 0, 999, 999) + ds_grid_get_max(h, 0, 0, 999, 999)\n"
               "  + ds_grid_get_mean(g, 0, 0, 999, 999) + ds_grid_value_x(h, 0, 0, 999, 999, 8);\n"
               "ds_grid_destroy(g); ds_grid_destroy(h);\n"
               "return s;",
               7000000.0 + 8 + 3.5 + 500);
}

BENCHMARK(BM_DsMapStringKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsListReals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsGridRegions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
