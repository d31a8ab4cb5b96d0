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
# the best of three runs of each (default 1), ours and LÖVE's in turn, for a
# busy machine, and shows the range of each side's figures and of the
# ratios.  MEMORY_AT=N adds the peak memory of both at size N.  Prints both
# figures and ours divided by LÖVE's (1.0 or more: we are at least as fast).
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

theirs() {
  local out
  out=$(love "$work" "$1" 2>&1 | figure_of || true)
  if [ -z "$out" ]; then
    out=$(SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 800x600x24" love "$work" "$1" 2>&1 | figure_of || true)
  fi
  echo "$out"
}

# Peak resident memory (MB) of one run of a command, children included.
peak_mb() {
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print("%.0f" % (resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024))' "$@"
}

# `runs` runs of each side, ours and LÖVE's taking turns so that both meet
# the same load of a busy machine.  Each side's best figure stands with the
# range of its figures; the ratio is of the two bests, and beside it the
# range of the ratios of the runs made in the same turn.
summary() { tr ' ' '\n' | awk 'NF { v[n++] = $1 } END {
  if (n == 0) { print "- -"; exit }
  lo = hi = v[0]; for (i = 1; i < n; i++) { if (v[i] < lo) lo = v[i]; if (v[i] > hi) hi = v[i] }
  printf "%s %s-%s\n", hi, lo, hi }'; }

printf '%12s %12s %15s %12s %15s %7s %11s\n' "$label" "ours ($unit)" "ours range" "LÖVE ($unit)" "LÖVE range" ratio "ratio range"
for n in $counts; do
  a_all="" b_all="" r_all=""
  make_project "$n"
  "$build/tools/quillpack" "$work/${scene}_$n.json" -o "$work/${scene}_$n.win" >/dev/null
  for ((i = 0; i < runs; i++)); do
    a=$("$build/quillmark" -game "$work/${scene}_$n.win" 2>&1 | figure_of)
    b=$(theirs "$n")
    a_all+=" $a" b_all+=" $b"
    r_all+=" $(awk -v a="$a" -v b="$b" 'BEGIN { if (a != "" && b != "" && b != 0) printf "%.2f", a / b }')"
  done
  read -r a a_range < <(echo "$a_all" | summary)
  read -r b b_range < <(echo "$b_all" | summary)
  read -r _ r_range < <(echo "$r_all" | summary)
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }')
  printf '%12s %12s %15s %12s %15s %7s %11s\n' "$n" "$a" "$a_range" "$b" "$b_range" "$ratio" "$r_range"
done

# MEMORY_AT=N: the peak resident memory of one run of each at size N.
if [ -n "${MEMORY_AT:-}" ]; then
  make_project "$MEMORY_AT"
  "$build/tools/quillpack" "$work/${scene}_$MEMORY_AT.json" -o "$work/${scene}_$MEMORY_AT.win" >/dev/null
  printf 'peak memory at %s: ours %s MB, LÖVE %s MB\n' "$MEMORY_AT" \
    "$(peak_mb "$build/quillmark" -game "$work/${scene}_$MEMORY_AT.win")" "$(peak_mb love "$work" "$MEMORY_AT")"
fi
