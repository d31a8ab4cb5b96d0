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
export ASAN_OPTIONS=detect_leaks=1
for source in fuzz/*.cpp; do
  name=$(basename "$source" .cpp)
  work=$(mktemp -d)
  corpus=()
  [ -d "fuzz/corpus/$name" ] && corpus=("fuzz/corpus/$name")
  echo "-- fuzz_$name: $runs inputs"
  fuzz-build/fuzz/fuzz_"$name" -runs="$runs" -max_len=4096 -timeout=10 "$work" "${corpus[@]}" 2>&1 | tail -n 3
  rm -rf "$work"
done
