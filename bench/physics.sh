#!/usr/bin/env bash
# Physics: 1,000 and 5,000 boxes with sprites falling in rows onto a floor
# in a physics room, run headless by our runtime (the project that
# bench/physics/make_scene.py writes, packed by quillpack) and by LÖVE 11.4's
# love.physics (bench/physics/love), both on Box2D.  Prints both figures in
# world steps per second and ours divided by LÖVE's (1.0 or more: we are at
# least as fast).
#
# Usage: bench/physics.sh [build directory]   (default: build-bunnymark,
# configured as a Release build on first use).  RUNS=3 takes the best of
# three runs of each (default 1), for a machine that is busy with other work.
set -euo pipefail
scene=physics unit=sps label=boxes counts="1000 5000"
make_project() { python3 bench/physics/make_scene.py "$work" "$1"; }
source "$(dirname "$0")/love_compare.sh" "$@"
