#!/usr/bin/env bash
# Installs what is missing, builds what playing needs, and runs a game:
# ./run.sh [GAME] [runtime options...].  With no game it plays the bundled demo.
# GAME is a path from the folder you are in.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"
source scripts/setup.sh
# QM_BUILD_DIR names another build folder; QM_SKIP_BUILD=1 plays what is
# built there without installing or building (the tests of this script).
build=${QM_BUILD_DIR:-build}
if [ "${QM_SKIP_BUILD:-0}" != 1 ]; then
  qm_install_missing
  # The same configuration as ./test.sh, so the two share one build folder;
  # only the runtime, the writer and the demo's game file are built here.
  qm_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BENCH=ON -- quillmark quillpack demo
fi

if [ $# -ge 1 ]; then
  game=$1
  shift
  case $game in
    /*) ;;
    *) game=$caller/$game ;;
  esac
  if [ ! -e "$game" ]; then
    echo "run.sh: no such game file: $game" >&2
    exit 1
  fi
  exec "$build/quillmark" -game "$(realpath "$game")" "$@"
fi
exec "$build/quillmark" -game "$build/examples/demo.win"
