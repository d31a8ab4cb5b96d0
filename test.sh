#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless: first the
# normal build, then the same suite under AddressSanitizer + UBSan.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
qm_install_missing

export SDL_VIDEODRIVER=offscreen
export ALSOFT_DRIVERS=null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# The leak checker's tracking of dynamic thread-local storage (blocks of
# modules loaded with dlopen, such as the GL driver's) misreads a block in
# some memory layouts and stops the program with a fatal error of its own
# (two graphics tests, depending on how the program is laid out).  It is
# left off: those blocks are then not searched for pointers, so a block
# reachable only from one would be reported as a leak.
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan_gl_driver.supp:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
jobs=$(nproc)

echo "== build (RelWithDebInfo)"
qm_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BENCH=ON
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

echo "== build (AddressSanitizer + UBSan)"
qm_build build-asan -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON
echo "== tests under the sanitizers"
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzers (bounded)"
  scripts/fuzz.sh
fi
