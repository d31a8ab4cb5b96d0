#!/bin/sh
# Runs the four VM benchmark programs through our VM (bench_vm_bench) and
# the same programs written in Lua (bench/lua/*.lua) under lua5.4, and prints
# for each our time divided by Lua's (below 1.0: we are faster).  When
# luajit is installed, its interpreter (-joff) runs them too, and the last
# column is our time divided by its.
#
# Then one text of N appends of "ab" (BM_StringAppend/N: s += "ab" on a
# local) against Lua's idiom for the same text (bench/lua/string_append.lua:
# the pieces in a table joined by table.concat), for N = 200,000 and
# 2,000,000, and how each time scales from N to 10N (linear: about 10).
#
# Usage: bench/compare_lua.sh [build directory]   (default: build-bench)
# The build directory must be configured with -DQM_BENCH=ON, ideally Release.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-bench}
bench="$build/bench/bench_vm_bench"
if [ ! -x "$bench" ]; then
  echo "missing $bench: configure with -DQM_BENCH=ON and build bench_vm_bench" >&2
  exit 1
fi
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed" >&2; exit 1; }

# Milliseconds per run of a Lua file (with an optional argument): run it
# again and again for a second.
lua_ms() {
  ${LUA:-lua5.4} ${LUA_FLAGS:-} -e "
    local chunk = assert(loadfile('$1'))
    chunk(${2:-})  -- warm up
    local runs, start = 0, os.clock()
    repeat chunk(${2:-}); runs = runs + 1 until os.clock() - start >= 1.0
    print(string.format('%.4f', (os.clock() - start) * 1000 / runs))"
}
has_luajit=false
command -v luajit >/dev/null && has_luajit=true

# Milliseconds per run of each of our benchmarks, from the CSV report.
ours=$(SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} "$bench" --benchmark_format=csv \
  --benchmark_filter='^BM_(Fib25|ArithmeticLoop|StringBuilding|ArrayFillAndSum|StringAppend/.*)$' 2>/dev/null |
  awk -F, '/^"BM_/ { gsub(/"/, "", $1); print $1, $3 }')

if $has_luajit; then
  printf '%-20s %12s %12s %8s %14s %10s\n' program "ours (ms)" "lua (ms)" ratio "luajit-joff" ratio
else
  printf '%-20s %12s %12s %8s\n' program "ours (ms)" "lua (ms)" ratio
fi
for pair in Fib25:fib ArithmeticLoop:arithmetic_loop StringBuilding:string_building ArrayFillAndSum:array_fill_sum; do
  name=${pair%%:*}
  file=${pair#*:}
  our_ms=$(printf '%s\n' "$ours" | awk -v n="BM_$name" '$1 == n { print $2 }')
  their_ms=$(lua_ms "$here/lua/$file.lua")
  ratio=$(awk -v a="$our_ms" -v b="$their_ms" 'BEGIN { printf "%.2f", a / b }')
  if $has_luajit; then
    jit_ms=$(LUA=luajit LUA_FLAGS=-joff lua_ms "$here/lua/$file.lua")
    jit_ratio=$(awk -v a="$our_ms" -v b="$jit_ms" 'BEGIN { printf "%.2f", a / b }')
    printf '%-20s %12.3f %12.3f %8s %14.3f %10s\n' "$name" "$our_ms" "$their_ms" "$ratio" "$jit_ms" "$jit_ratio"
  else
    printf '%-20s %12.3f %12.3f %8s\n' "$name" "$our_ms" "$their_ms" "$ratio"
  fi
done

echo
printf '%-20s %12s %12s %8s\n' "appends of \"ab\"" "ours (ms)" "lua (ms)" ratio
for n in 200000 2000000; do
  our_ms=$(printf '%s\n' "$ours" | awk -v n="BM_StringAppend/$n" '$1 == n { print $2 }')
  their_ms=$(lua_ms "$here/lua/string_append.lua" "$n")
  ratio=$(awk -v a="$our_ms" -v b="$their_ms" 'BEGIN { printf "%.2f", a / b }')
  printf '%-20s %12.3f %12.3f %8s\n' "$n" "$our_ms" "$their_ms" "$ratio"
  eval "ours_$n=$our_ms lua_$n=$their_ms"
done
printf 'time for 2,000,000 over time for 200,000: ours %s, lua %s\n' \
  "$(awk -v a="$ours_2000000" -v b="$ours_200000" 'BEGIN { printf "%.1f", a / b }')" \
  "$(awk -v a="$lua_2000000" -v b="$lua_200000" 'BEGIN { printf "%.1f", a / b }')"
