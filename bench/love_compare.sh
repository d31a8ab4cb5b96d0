# Shared by the benchmarks that run one scene in our runtime and in LÖVE 11.4
# (bunnymark, particles, surfaces, physics); sourced, not run.
#
# A benchmark script sets, then sources this file:
#   scene        the folder under bench/ (its love/main.lua and love/conf.lua
#                are the LÖVE game; both print "<scene> N <unit> F" lines)
#   unit         "fps" or "sps", the word before the figure in those lines
#   label        the heading of the first column
#   counts       the sizes to run, e.g. "1000 10000 50000"
#   make_project a function: make_project N writes "$work/<scene>_N.json"
#   prepare      (optional) a function run once after the LÖVE game is
#                copied into $work, for files both games read
# and passes its own arguments on: [build directory] (default:
# build-bunnymark, configured as a Release build on first use).  RUNS=3 takes
# the best of three runs of each (default 1), for a busy machine.  Prints
# both figures and ours divided by LÖVE's (1.0 or more: we are at least as
# fast).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/setup.sh
build=${1:-build-bunnymark}
runs=${RUNS:-1}

# What only these benchmarks need: LÖVE, Xvfb for when LÖVE cannot open a
# window on SDL's offscreen driver, and Python for writing the projects.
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
cp "bench/$scene/love/main.lua" "bench/$scene/love/conf.lua" bench/love_run.lua "$work/"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null XDG_DATA_HOME="$work/data"
if declare -F prepare >/dev/null; then prepare; fi

# The figure of a run's "<scene> N <unit> F" line.
figure_of() { sed -n "s/^$scene [0-9]* $unit \\([0-9.]*\\).*/\\1/p" | tail -1; }

# A project of `scene`/`scene`.json with one of its constants set to N.
project_with_constant() {
  python3 - "$scene" "$1" "$2" "$work/${scene}_$2.json" <<'PY'
import json, sys
scene, constant, count, out = sys.argv[1:]
project = json.load(open(f"bench/{scene}/{scene}.json"))
project["options"]["constants"][constant] = count
json.dump(project, open(out, "w"))
PY
}

ours() {
  make_project "$1"
  "$build/tools/quillpack" "$work/${scene}_$1.json" -o "$work/${scene}_$1.win" >/dev/null
  "$build/quillmark" -game "$work/${scene}_$1.win" 2>&1 | figure_of
}

theirs() {
  local out
  out=$(love "$work" "$1" 2>&1 | figure_of || true)
  if [ -z "$out" ]; then
    out=$(SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 800x600x24" love "$work" "$1" 2>&1 | figure_of || true)
  fi
  echo "$out"
}

# The best figure of `runs` runs of a command.
best_of() {
  local best="" value i
  for ((i = 0; i < runs; i++)); do
    value=$("$@")
    best=$(awk -v a="$best" -v b="$value" 'BEGIN { if (b != "" && (a == "" || b + 0 > a + 0)) print b; else print a }')
  done
  echo "$best"
}

printf '%12s %12s %12s %8s\n' "$label" "ours ($unit)" "LÖVE ($unit)" ratio
for n in $counts; do
  a=$(best_of ours "$n")
  b=$(best_of theirs "$n")
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }')
  printf '%12s %12s %12s %8s\n' "$n" "${a:--}" "${b:--}" "$ratio"
done
