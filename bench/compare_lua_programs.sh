#!/bin/sh
# Three whole programs run by the runtime (a game made by quillpack, its
# create event timing the program with get_timer) and by lua5.4 (the same
# program's run less an empty run of lua5.4): fib(35), a 40-million-iteration
# arithmetic loop, and a 1,000,000-element array filled once and summed 20
# times.  Prints both wall times in milliseconds and ours divided by Lua's
# (below 1.0: we are faster).  Start-up is outside both figures.
#
# Usage: bench/compare_lua_programs.sh [build directory]   (default: build)
# RUNS=3 takes the best of three runs of each (default 1), for a machine
# that is busy with other work.
set -eu
build=${1:-build}
runs=${RUNS:-1}
for tool in "$build/quillmark" "$build/tools/quillpack"; do
  [ -x "$tool" ] || { echo "missing $tool: build quillmark and quillpack in $build" >&2; exit 1; }
done
command -v lua5.4 >/dev/null || { echo "lua5.4 is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each program's QSL (run in the create event, the result checked) and Lua.
fib_qsl='r = fib(35); ok = r == 9227465;'
loop_qsl='var i, s; s = 0; for (i = 0; i < 40000000; i += 1) s += (i * 3) mod 7; ok = s == 120000001;'
array_qsl='var i, k, s; for (i = 0; i < 1000000; i += 1) a[i] = i; s = 0;
for (k = 0; k < 20; k += 1) for (i = 0; i < 1000000; i += 1) s += a[i]; ok = s == 9999990000000;'
fib_lua='local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
assert(fib(35) == 9227465)'
loop_lua='local s = 0 for i = 0, 39999999 do s = s + (i * 3) % 7 end assert(s == 120000001)'
array_lua='local a = {} for i = 0, 999999 do a[i] = i end local s = 0
for k = 1, 20 do for i = 0, 999999 do s = s + a[i] end end assert(s == 9999990000000)'

# The game: one object whose create event times the program and ends the game.
python3 - "$work" "$fib_qsl" "$loop_qsl" "$array_qsl" <<'EOF'
import json, sys
work, programs = sys.argv[1], dict(zip(["fib", "loop", "array"], sys.argv[2:]))
for name, code in programs.items():
    timed = ("t = get_timer();\n" + code + "\nt = (get_timer() - t) / 1000;\n"
             "if (ok) show_debug_message(\"ms \" + string(t)); else show_debug_message(\"wrong result\");\n"
             "game_end();")
    project = {
        "name": "bench_" + name,
        "scripts": [{"name": "fib", "code":
                     "if (argument0 < 2) return argument0;\nreturn fib(argument0 - 1) + fib(argument0 - 2);"}],
        "objects": [{"name": "obj_bench", "events": [{"type": "create", "code": timed}]}],
        "rooms": [{"name": "rm_bench", "width": 64, "height": 64, "speed": 30,
                   "instances": [{"object": "obj_bench", "x": 0, "y": 0}]}],
    }
    with open("%s/%s.json" % (work, name), "w") as f:
        json.dump(project, f)
EOF

ours_ms() {
  best=
  for _ in $(seq "$runs"); do
    ms=$(SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} \
      "$build/quillmark" -game "$work/$1.win" 2>&1 | sed -n 's/.*ms \([0-9.]*\).*/\1/p' | head -n 1)
    [ -n "$ms" ] || { echo "the $1 game printed no time" >&2; exit 1; }
    best=$(awk -v a="$ms" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  echo "$best"
}
# Lua's wall time for the program less its wall time for nothing (start-up).
wall_ms() {
  start=$(date +%s%N)
  lua5.4 -e "$1"
  echo $((($(date +%s%N) - start) / 1000))
}
lua_ms() {
  best=
  for _ in $(seq "$runs"); do
    ms=$(awk -v a="$(wall_ms "$1")" -v b="$(wall_ms '')" 'BEGIN { print (a - b) / 1000 }')
    best=$(awk -v a="$ms" -v b="$best" 'BEGIN { print (b == "" || a < b) ? a : b }')
  done
  echo "$best"
}

printf '%-10s %12s %12s %8s\n' program "ours (ms)" "lua (ms)" ratio
for name in fib loop array; do
  "$build/tools/quillpack" "$work/$name.json" -o "$work/$name.win" >/dev/null
  eval "lua=\$${name}_lua"
  our=$(ours_ms "$name")
  their=$(lua_ms "$lua")
  printf '%-10s %12.1f %12.1f %8.2f\n' "$name" "$our" "$their" "$(awk -v a="$our" -v b="$their" 'BEGIN { print a / b }')"
done
