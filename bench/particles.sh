#!/usr/bin/env bash
# Particles: a stream that keeps N particles alive over an 800 x 600 room,
# each moving, fading and drawn every frame, run headless by our runtime
# (bench/particles/particles.json, packed by quillpack) and by LÖVE 11.4's
# ParticleSystem (bench/particles/love), for N = 10,000, 50,000 and 100,000.
# Prints both frames-per-second figures and ours divided by LÖVE's (1.0 or
# more: we are at least as fast).
#
# Usage: bench/particles.sh [build directory]   (default: build-bunnymark,
# configured as a Release build on first use).  RUNS=3 takes the best of
# three runs of each (default 1), for a machine that is busy with other work.
set -euo pipefail
scene=particles unit=fps label=particles counts="10000 50000 100000"
make_project() { project_with_constant PARTICLES "$1"; }
source "$(dirname "$0")/love_compare.sh" "$@"
