#!/usr/bin/env bash
# Installs what building, running and testing need, and only what is missing,
# so that a second run is quick.  Sourced by run.sh and test.sh.
QM_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libbenchmark-dev clang
  zlib1g-dev libpng-dev libjson-c-dev
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 mesa-utils-bin
  libopenal-dev libalut-dev libmpg123-dev
  libcurl4-openssl-dev libffi-dev libbox2d-dev
  libfreetype-dev fonts-dejavu-core
  lua5.4 liblua5.4-dev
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

# qm_build DIR [cmake options...]: configures once, then builds.
qm_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir" --parallel "$(nproc)"
}
