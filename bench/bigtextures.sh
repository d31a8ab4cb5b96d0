#!/usr/bin/env bash
# A game of many texture pages: 80 sprites of 1000 x 1000 pixels, one
# 1024 x 1024 page each (bench/bigtextures/make_pages.py; ~110 MB game file).
# Prints how long quillpack takes to pack it, then how long quillmark takes
# to start it and end in its first step against LÖVE 11.4 loading the same
# page images (bench/bigtextures/love, the PNG bytes copied out of the game
# file) and ending in its first frame, and an empty game's start-up (what
# any game costs).  Runs are interleaved; each line gives the median and
# the best of RUNS runs (default 5), and the ratio of the medians (ours /
# LÖVE: below 1.0 we start faster).  The target is 0.3 s on 8 cores: on a
# busy machine (the load average is printed) the CPU seconds say more.
#
# Usage: bench/bigtextures.sh [build directory] [images]
#        (default: build-bunnymark, configured as a Release build on first use; 80)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
build=${1:-build-bunnymark}
images=${2:-80}
runs=${RUNS:-5}
qm_install_missing
command -v love >/dev/null || { echo "LÖVE (love) is not installed: the reference column stays empty" >&2; }
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target quillmark quillpack >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/bigtextures/make_pages.py "$work" "$images"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null XDG_DATA_HOME="$work/data"

# "seconds user+system-seconds peak-MB" of one run of a command.
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%.3f %.2f %d\n", $1, $2 + $3, $4 / 1024 }' "$work/time"
}

echo "project: $images images; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r seconds cpu mb < <(measure "$build/tools/quillpack" "$work/bigtextures.json" -o "$work/big.win")
printf '%-28s %8.2f s %8.2f s CPU %6d MB\n' "pack" "$seconds" "$cpu" "$mb"
echo "game file: $(($(stat -c %s "$work/big.win") / 1048576)) MB"

# The empty game: one object ending the game in its first step.
python3 - "$work/empty.json" <<'PY'
import json, sys
json.dump({"name": "empty",
           "objects": [{"name": "obj_end", "events": [{"type": "step", "code": "game_end();"}]}],
           "rooms": [{"name": "rm_main", "width": 320, "height": 240,
                      "instances": [{"object": "obj_end", "x": 0, "y": 0}]}]},
          open(sys.argv[1], "w"))
PY
"$build/tools/quillpack" "$work/empty.json" -o "$work/empty.win" >/dev/null
mkdir -p "$work/love"
cp bench/bigtextures/love/main.lua bench/bigtextures/love/conf.lua "$work/love/"
pages=$(python3 bench/bigtextures/extract_pages.py "$work/big.win" "$work/love")

: >"$work/ours" >"$work/love.times" >"$work/empty"
for ((i = 0; i < runs; i++)); do
  measure "$build/quillmark" -game "$work/big.win" >>"$work/ours"
  if command -v love >/dev/null; then measure love "$work/love" "$pages" >>"$work/love.times"; fi
  measure "$build/quillmark" -game "$work/empty.win" >>"$work/empty"
done

# "median best cpu-median peak-mb" of a file of measure lines.
summary() {
  [ -s "$1" ] || { echo "- - - -"; return; }
  local times cpu
  times=$(cut -d' ' -f1 "$1" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f %.3f", t[int((NR + 1) / 2)], t[1] }')
  cpu=$(cut -d' ' -f2 "$1" | sort -n | awk '{ c[NR] = $1 } END { printf "%.2f", c[int((NR + 1) / 2)] }')
  echo "$times $cpu $(cut -d' ' -f3 "$1" | sort -n | tail -1)"
}
printf '%-28s %9s %9s %9s %8s\n' "start-up and one step" "median s" "best s" "CPU s" "peak MB"
read -r om ob oc omb < <(summary "$work/ours")
read -r lm lb lc lmb < <(summary "$work/love.times")
read -r em eb ec emb < <(summary "$work/empty")
printf '%-28s %9s %9s %9s %8s\n' "ours, $images pages" "$om" "$ob" "$oc" "$omb"
printf '%-28s %9s %9s %9s %8s\n' "LÖVE, the same $pages images" "$lm" "$lb" "$lc" "$lmb"
printf '%-28s %9s %9s %9s %8s\n' "ours, an empty game" "$em" "$eb" "$ec" "$emb"
awk -v a="$om" -v b="$lm" 'BEGIN { if (b == "-" || b == 0) print "ratio: -"; else printf "ratio (ours / LÖVE, medians): %.2f\n", a / b }'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
