#!/usr/bin/env bash
# Builds every libFuzzer harness in fuzz/ with clang and runs each for a
# bounded number of inputs, starting from its seed corpus in fuzz/corpus/NAME.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzzers skipped"
  exit 0
fi
if ! ls fuzz/*.cpp >/dev/null 2>&1; then
  exit 0
fi
runs=${QM_FUZZ_RUNS:-100000}
qm_build fuzz-build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_FUZZ=ON -DQM_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
for source in fuzz/*.cpp; do
  name=$(basename "$source" .cpp)
  work=$(mktemp -d)
  corpus=()
  [ -d "fuzz/corpus/$name" ] && corpus=("fuzz/corpus/$name")
  # Leaks are errors (a silenced error frees the values its run leaves on
  # the stack, so run_code is checked too).
  leaks=1
  echo "-- fuzz_$name: $runs inputs"
  log=$(mktemp)
  if ! ASAN_OPTIONS=detect_leaks=$leaks fuzz-build/fuzz/fuzz_"$name" -runs="$runs" -max_len=4096 -timeout=10 \
      -artifact_prefix="$work/" "$work" "${corpus[@]}" >"$log" 2>&1; then
    # The whole report, and the input that caused it.
    grep -v '^#' "$log" | tail -n 60
    for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -f "$artifact" ] && echo "input: $(base64 -w0 "$artifact")"
    done
    exit 1
  fi
  tail -n 1 "$log"
  rm -rf "$work" "$log"
done
