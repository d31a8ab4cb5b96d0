#!/usr/bin/env bash
# Installs what is missing, builds, and runs a game: ./run.sh [GAME]
# With no game it plays the bundled demo once there is one.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
qm_install_missing
qm_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

if [ $# -ge 1 ]; then
  game=$(realpath "$1")
  shift
  exec build/quillmark -game "$game" "$@"
fi
if [ -f build/examples/demo.win ]; then
  exec build/quillmark -game build/examples/demo.win
fi
exec build/quillmark
