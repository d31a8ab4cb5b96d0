#!/bin/sh
# Builds one text of N appends of "ab" through our VM (bench_vm_bench,
# BM_StringAppend/N: s += "ab" on a local) and through Lua 5.4's idiom for
# the same text (bench/lua/string_append.lua: the pieces in a table joined by
# table.concat), for N = 200,000 and 2,000,000, in the same run.  Prints the
# times, our time divided by Lua's (below 1.0: we are faster), and how each
# scales from N to 10N (linear time gives about 10).
#
# Usage: bench/compare_lua_append.sh [build directory]   (default: build-bench)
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

# Milliseconds per run of the Lua file for n appends: run again and again for a second.
lua_ms() {
  lua5.4 -e "
    local chunk = assert(loadfile('$here/lua/string_append.lua'))
    chunk($1)  -- warm up
    local runs, start = 0, os.clock()
    repeat chunk($1); collectgarbage(); runs = runs + 1 until os.clock() - start >= 1.0
    print(string.format('%.4f', (os.clock() - start) * 1000 / runs))"
}

ours=$(SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} "$bench" --benchmark_format=csv \
  --benchmark_filter='^BM_StringAppend/' 2>/dev/null |
  awk -F, '/^"BM_/ { gsub(/"/, "", $1); print $1, $3 }')

printf '%-10s %12s %12s %8s\n' appends "ours (ms)" "lua (ms)" ratio
for n in 200000 2000000; do
  our_ms=$(printf '%s\n' "$ours" | awk -v n="BM_StringAppend/$n" '$1 == n { print $2 }')
  their_ms=$(lua_ms "$n")
  ratio=$(awk -v a="$our_ms" -v b="$their_ms" 'BEGIN { printf "%.2f", a / b }')
  printf '%-10s %12.3f %12.3f %8s\n' "$n" "$our_ms" "$their_ms" "$ratio"
  eval "ours_$n=$our_ms; lua_$n=$their_ms"
done
printf 'time for 2,000,000 / time for 200,000: ours %s, lua %s\n' \
  "$(awk -v a="$ours_2000000" -v b="$ours_200000" 'BEGIN { printf "%.1f", a / b }')" \
  "$(awk -v a="$lua_2000000" -v b="$lua_200000" 'BEGIN { printf "%.1f", a / b }')"
