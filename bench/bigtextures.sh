#!/usr/bin/env bash
# A game of many texture pages: 80 sprites of 1000 x 1000 pixels, one page
# each (bench/bigtextures/make_pages.py; ~110 MB of PNG).  Prints how long
# quillpack takes to pack it (pages encoded in parallel) and how long
# quillmark takes to load it (pages decoded in parallel) and end in its
# first step, with the peak memory of each.
#
# Usage: bench/bigtextures.sh [build directory] [images]
#        (default: build-bunnymark, configured as a Release build on first use; 80)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
build=${1:-build-bunnymark}
images=${2:-80}
qm_install_missing
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target quillmark quillpack >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/bigtextures/make_pages.py "$work" "$images"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null XDG_DATA_HOME="$work/data"

measure() {
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
  read -r seconds kb <"$work/time"
  printf '%-24s %8.2f s %8d MB\n' "$label" "$seconds" $((kb / 1024))
}

echo "project: $images images"
measure "pack" "$build/tools/quillpack" "$work/bigtextures.json" -o "$work/big.win"
echo "game file: $(($(stat -c %s "$work/big.win") / 1048576)) MB"
measure "load and run one step" "$build/quillmark" -game "$work/big.win"
