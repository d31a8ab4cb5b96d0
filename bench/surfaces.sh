#!/usr/bin/env bash
# Surfaces: every frame a window-sized surface drawn turned and scaled, and
# N draw_surface calls of a 64 x 64 surface, run headless by our runtime
# (bench/surfaces/surfaces.json, packed by quillpack) and by LÖVE 11.4 with
# Canvas objects (bench/surfaces/love), for N = 1,000 and 10,000.  Prints
# both frames-per-second figures and ours divided by LÖVE's (1.0 or more: we
# are at least as fast).
#
# Usage: bench/surfaces.sh [build directory]   (default: build-bunnymark, a
# Release build shared with bench/bunnymark.sh).  RUNS=3 takes the best of
# three runs of each, ours and LÖVE's in turn (default 1), with the range of
# the figures and of the ratios.
set -euo pipefail
scene=surfaces unit=fps label="small draws" counts="1000 10000"
make_project() { project_with_constant SMALL_DRAWS "$1"; }
source "$(dirname "$0")/love_compare.sh" "$@"
