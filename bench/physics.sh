#!/usr/bin/env bash
# Physics: 1,000 and 5,000 boxes with sprites falling in rows onto a floor
# in a physics room, run headless by our runtime (the project that
# bench/physics/make_scene.py writes, packed by quillpack) and by LÖVE 11.4's
# love.physics (bench/physics/love), both on Box2D.  Prints both figures in
# world steps per second and ours divided by LÖVE's (1.0 or more: we are at
# least as fast).
#
# Usage: bench/physics.sh [build directory]   (default: build-bunnymark,
# configured as a Release build on first use).  RUNS=3 takes the best of
# three runs of each (default 1), for a machine that is busy with other work.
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
cp bench/physics/love/main.lua bench/physics/love/conf.lua "$work/"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null XDG_DATA_HOME="$work/data"

# The figure of a run's "physics N sps F" line.
sps_of() { sed -n 's/^physics [0-9]* sps \([0-9.]*\).*/\1/p' | tail -1; }

ours() {
  python3 bench/physics/make_scene.py "$work" "$1"
  "$build/tools/quillpack" "$work/physics_$1.json" -o "$work/physics_$1.win" >/dev/null
  "$build/quillmark" -game "$work/physics_$1.win" 2>&1 | sps_of
}

theirs() {
  local out
  out=$(love "$work" "$1" 2>&1 | sps_of || true)
  if [ -z "$out" ]; then
    out=$(SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 800x600x24" love "$work" "$1" 2>&1 | sps_of || true)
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

printf '%8s %12s %12s %8s\n' boxes "ours (sps)" "LÖVE (sps)" ratio
for n in 1000 5000; do
  a=$(best_of ours "$n")
  b=$(best_of theirs "$n")
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }')
  printf '%8s %12s %12s %8s\n' "$n" "${a:--}" "${b:--}" "$ratio"
done
