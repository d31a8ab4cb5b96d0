#!/bin/sh
# Runs the four VM benchmark programs through our VM (bench_vm_bench) and
# the same programs written in Lua (bench/lua/*.lua) under lua5.4, and prints
# for each our time divided by Lua's (below 1.0: we are faster).  When
# luajit is installed, its interpreter (-joff) runs them too, and the last
# column is our time divided by its.
#
# Usage: bench/compare_lua.sh [build directory]   (default: build-bench)
# The build directory must be configured with -DQM_BENCH=ON, ideally Release.
# RUNS=5 takes each side's best of five rounds, ours and Lua's alternating
# (default 1), for a machine that is busy with other work.
set -eu
runs=${RUNS:-1}
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-bench}
bench="$build/bench/bench_vm_bench"
if [ ! -x "$bench" ]; then
  echo "missing $bench: configure with -DQM_BENCH=ON and build bench_vm_bench" >&2
  exit 1
fi
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed" >&2; exit 1; }

# Milliseconds per run of a Lua file: run it again and again for a second.
lua_once_ms() {
  ${LUA:-lua5.4} ${LUA_FLAGS:-} -e "
    local chunk = assert(loadfile('$1'))
    chunk()  -- warm up
    local runs, start = 0, os.clock()
    repeat chunk(); runs = runs + 1 until os.clock() - start >= 1.0
    print(string.format('%.4f', (os.clock() - start) * 1000 / runs))"
}
has_luajit=false
command -v luajit >/dev/null && has_luajit=true

# Milliseconds of processor time per run of each of our benchmarks, from
# the CSV report (its cpu_time column: Lua's figure is processor time too,
# so that other work on the machine weighs on neither).
ours_once() {
  SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} "$bench" --benchmark_format=csv \
    --benchmark_filter='^BM_(Fib25|ArithmeticLoop|StringBuilding|ArrayFillAndSum)$' 2>/dev/null |
    awk -F, '/^"BM_/ { gsub(/"/, "", $1); print $1, $4 }'
}
# The least of the numbers on standard input.
least() { awk 'NR == 1 || $1 < m { m = $1 } END { print m }'; }
# Each side's best round: ours for every program, then Lua's for each file.
ours=
lua_rounds=
for _ in $(seq "$runs"); do
  ours="$ours
$(ours_once)"
  for file in fib arithmetic_loop string_building array_fill_sum; do
    lua_rounds="$lua_rounds
$file $(lua_once_ms "$here/lua/$file.lua")"
  done
done
ours=$(printf '%s\n' "$ours" | awk 'NF == 2 && (!($1 in m) || $2 < m[$1]) { m[$1] = $2 } END { for (n in m) print n, m[n] }')
lua_ms() { printf '%s\n' "$lua_rounds" | awk -v f="$(basename "$1" .lua)" '$1 == f { print $2 }' | least; }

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
    jit_ms=$(LUA=luajit LUA_FLAGS=-joff lua_once_ms "$here/lua/$file.lua")
    jit_ratio=$(awk -v a="$our_ms" -v b="$jit_ms" 'BEGIN { printf "%.2f", a / b }')
    printf '%-20s %12.3f %12.3f %8s %14.3f %10s\n' "$name" "$our_ms" "$their_ms" "$ratio" "$jit_ms" "$jit_ratio"
  else
    printf '%-20s %12.3f %12.3f %8s\n' "$name" "$our_ms" "$their_ms" "$ratio"
  fi
done
