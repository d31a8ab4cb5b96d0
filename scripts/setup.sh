#!/usr/bin/env bash
# Installs what building, running and testing need, and only what is missing,
# so that a second run is quick.  Sourced by run.sh and test.sh.
QM_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libbenchmark-dev clang
  zlib1g-dev libpng-dev libdeflate-dev libjson-c-dev
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 mesa-utils-bin
  libopenal-dev libalut-dev libmpg123-dev
  libcurl4-openssl-dev libffi-dev libbox2d-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core xvfb
  lua5.4 liblua5.4-dev
  libimgui-dev xauth libssl-dev
)

qm_install_missing() {
  local missing=()
  local pkg
  for pkg in "${QM_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

# qm_build DIR [cmake options...] [-- targets...]: configures once, then
# builds (every target, or the ones named after "--").  The build's own
# progress and errors show; a build with nothing to do prints nothing.  A
# failing step says which it was.
qm_build() {
  local dir=$1
  shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  if [ ! -f "$dir/build.ninja" ]; then
    if ! cmake -S . -B "$dir" -G Ninja "${options[@]}"; then
      echo "The build failed while configuring $dir (cmake)." >&2
      return 1
    fi
  fi
  local target_args=()
  [ ${#targets[@]} -gt 0 ] && target_args=(--target "${targets[@]}")
  local status=0
  cmake --build "$dir" --parallel "$(nproc)" "${target_args[@]}" | grep -v -e '^ninja: no work to do\.$' -e 'Re-checking globbed directories' || status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ]; then
    echo "The build failed while compiling in $dir (see the errors above)." >&2
    return 1
  fi
}
