#!/usr/bin/env bash
# Bunnymark: N sprites that move, fall and bounce, drawn every frame, run
# headless by our runtime (bench/bunnymark/bunnymark.json, packed by
# quillpack) and by LÖVE 11.4 (bench/bunnymark/love), for N = 1,000, 10,000,
# 50,000 and 100,000.  Prints both frames-per-second figures and ours divided
# by LÖVE's (1.0 or more: we are at least as fast).
#
# Usage: bench/bunnymark.sh [build directory]   (default: build-bunnymark,
# configured as a Release build on first use).  RUNS=3 takes the best of
# three runs of each, ours and LÖVE's in turn (default 1), for a machine that
# is busy with other work, with the range of the figures and of the ratios.
# MEMORY_AT=100000 adds the peak memory of both at 100,000 sprites.
set -euo pipefail
scene=bunnymark unit=fps label=sprites counts="1000 10000 50000 100000"
prepare() { python3 bench/bunnymark/make_bunny.py "$work"; }  # the bunny, for both games
make_project() { project_with_constant BUNNIES "$1"; }
source "$(dirname "$0")/love_compare.sh" "$@"
