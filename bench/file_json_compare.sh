#!/bin/sh
# Runs bench_file_json_bench (the file_text built-ins over 100,000 lines,
# json_decode and json_encode of a 1 MB document) and the same work in
# Python 3 (text files with CR LF line ends, the json module), and prints for
# each our time divided by Python's (below 1.0: we are faster).
#
# Usage: bench/file_json_compare.sh [build directory]   (default: build-bench)
# The build directory must be configured with -DQM_BENCH=ON, ideally Release.
set -eu
build=${1:-build-bench}
bench="$build/bench/bench_file_json_bench"
if [ ! -x "$bench" ]; then
  echo "missing $bench: configure with -DQM_BENCH=ON and build bench_file_json_bench" >&2
  exit 1
fi
command -v python3 >/dev/null || { echo "python3 is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --document "$work/doc.json"

ours=$("$bench" --benchmark_format=csv 2>/dev/null | awk -F, '/^"BM_/ { gsub(/"/, "", $1); print $1, $3 }')

# Milliseconds per run of each Python function, run again and again for a second.
theirs=$(python3 - "$work" <<'PY'
import json, sys, time
work = sys.argv[1]
line = "the quick brown fox jumps over the lazy dog 0123456789"
def file_text():
    with open(work + "/lines.txt", "w", newline="\r\n") as f:
        for _ in range(100000):
            f.write(line)
            f.write("\n")
    total = 0
    with open(work + "/lines.txt", "r", newline="") as f:
        for text in f:
            total += len(text.rstrip("\r\n"))
    return total
document = open(work + "/doc.json").read()
decoded = json.loads(document)
def decode(): json.loads(document)
def encode(): json.dumps(decoded)
for name, fn in (("BM_FileTextWriteRead", file_text), ("BM_JsonDecode", decode), ("BM_JsonEncode", encode)):
    fn()
    runs, start = 0, time.perf_counter()
    while time.perf_counter() - start < 1.0:
        fn(); runs += 1
    print(name, "%.4f" % ((time.perf_counter() - start) * 1000 / runs))
PY
)

printf '%-22s %12s %12s %8s\n' benchmark "ours (ms)" "python (ms)" ratio
for name in BM_FileTextWriteRead BM_JsonDecode BM_JsonEncode; do
  our_ms=$(printf '%s\n' "$ours" | awk -v n="$name" '$1 == n { print $2 }')
  their_ms=$(printf '%s\n' "$theirs" | awk -v n="$name" '$1 == n { print $2 }')
  ratio=$(awk -v a="$our_ms" -v b="$their_ms" 'BEGIN { printf "%.2f", a / b }')
  printf '%-22s %12.3f %12.3f %8s\n' "$name" "$our_ms" "$their_ms" "$ratio"
done
