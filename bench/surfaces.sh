#!/usr/bin/env bash
# Surfaces: every frame a window-sized surface drawn turned and scaled, and
# N draw_surface calls of a 64 x 64 surface, run headless by our runtime
# (bench/surfaces/surfaces.json, packed by quillpack) and by LÖVE 11.4 with
# Canvas objects (bench/surfaces/love), for N = 1,000 and 10,000.  Prints
# both frames-per-second figures and ours divided by LÖVE's (1.0 or more: we
# are at least as fast).
#
# Usage: bench/surfaces.sh [build directory]   (default: build-bunnymark, a
# Release build shared with bench/bunnymark.sh).  RUNS=3 takes the best of
# three runs of each (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
build=${1:-build-bunnymark}
runs=${RUNS:-1}

missing=()
command -v love >/dev/null || missing+=(love)
command -v xvfb-run >/dev/null || missing+=(xvfb)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
qm_install_missing
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target quillmark quillpack >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp bench/surfaces/love/main.lua bench/surfaces/love/conf.lua "$work/"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null XDG_DATA_HOME="$work/data"

fps_of() { sed -n 's/^surfaces [0-9]* fps \([0-9.]*\).*/\1/p' | tail -1; }

ours() {
  python3 - "$1" "$work/surfaces_$1.json" <<'PY'
import json, sys
project = json.load(open("bench/surfaces/surfaces.json"))
project["options"]["constants"]["SMALL_DRAWS"] = sys.argv[1]
json.dump(project, open(sys.argv[2], "w"))
PY
  "$build/tools/quillpack" "$work/surfaces_$1.json" -o "$work/surfaces_$1.win" >/dev/null
  "$build/quillmark" -game "$work/surfaces_$1.win" 2>&1 | fps_of
}

theirs() {
  local out
  out=$(love "$work" "$1" 2>&1 | fps_of || true)
  if [ -z "$out" ]; then
    out=$(SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 800x600x24" love "$work" "$1" 2>&1 | fps_of || true)
  fi
  echo "$out"
}

best_of() {
  local best="" value i
  for ((i = 0; i < runs; i++)); do
    value=$("$@")
    best=$(awk -v a="$best" -v b="$value" 'BEGIN { if (b != "" && (a == "" || b + 0 > a + 0)) print b; else print a }')
  done
  echo "$best"
}

printf '%12s %12s %12s %8s\n' "small draws" "ours (fps)" "LÖVE (fps)" ratio
for n in 1000 10000; do
  a=$(best_of ours "$n")
  b=$(best_of theirs "$n")
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }')
  printf '%12s %12s %12s %8s\n' "$n" "${a:--}" "${b:--}" "$ratio"
done
