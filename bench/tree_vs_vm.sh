#!/bin/sh
# Runs the four VM benchmark programs (the array one with two indices, as
# the tree walker allows) on the VM and on the tree walker
# (bench_vm_bench's BM_ and BM_Tree_ twins, in the same run) and prints the
# tree walker's time divided by the VM's (above 1.0: the tree walker is slower).
#
# Usage: bench/tree_vs_vm.sh [build directory]   (default: build-bench)
set -eu
build=${1:-build-bench}
bench="$build/bench/bench_vm_bench"
if [ ! -x "$bench" ]; then
  echo "missing $bench: configure with -DQM_BENCH=ON and build bench_vm_bench" >&2
  exit 1
fi
SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} "$bench" --benchmark_format=csv 2>/dev/null |
  awk -F, '/^"BM_/ { gsub(/"/, "", $1); ms[$1] = $3 }
    END {
      printf "%-20s %12s %12s %8s\n", "program", "vm (ms)", "tree (ms)", "ratio"
      n = split("Fib25 ArithmeticLoop StringBuilding ArrayFillAndSum2D", names, " ")
      for (i = 1; i <= n; i++) {
        vm = ms["BM_" names[i]]; tree = ms["BM_Tree_" names[i]]
        printf "%-20s %12.3f %12.3f %8.2f\n", names[i], vm, tree, tree / vm
      }
    }'
