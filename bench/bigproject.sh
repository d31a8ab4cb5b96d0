#!/usr/bin/env bash
# A big project: 2,000 scripts and 2,000 objects whose code names each other
# (bench/bigproject/make_big.py, ~146,000 lines).  Prints how long quillpack
# takes to pack it with its code as text and precompiled, and how long
# quillmark takes to load the text form (compiling every piece of code) and
# end in the first step, with the peak memory of each.  The targets: the
# load under 1 s, the precompiling pack under 2 s.
#
# Usage: bench/bigproject.sh [build directory] [scripts] [objects]
#        (default: build-bunnymark, configured as a Release build on first use; 2000 2000)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
build=${1:-build-bunnymark}
scripts=${2:-2000}
objects=${3:-2000}
qm_install_missing
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target quillmark quillpack >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/bigproject/make_big.py "$work/big.json" "$scripts" "$objects"
python3 bench/bigproject/make_big.py "$work/bigp.json" "$scripts" "$objects" precompile
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null XDG_DATA_HOME="$work/data"

measure() {
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
  read -r seconds kb <"$work/time"
  printf '%-28s %8.2f s %8d MB\n' "$label" "$seconds" $((kb / 1024))
}

echo "project: $scripts scripts, $objects objects"
measure "pack (code as text)" "$build/tools/quillpack" "$work/big.json" -o "$work/big.win"
measure "pack (precompiled)" "$build/tools/quillpack" "$work/bigp.json" -o "$work/bigp.win"
measure "load and compile, run" "$build/quillmark" -game "$work/big.win"
measure "load precompiled, run" "$build/quillmark" -game "$work/bigp.win"
