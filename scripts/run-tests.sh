#!/usr/bin/env bash
# Installs what the suite needs (as root, with apt-get), then builds and runs every test preset.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake make g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev libunicorn-dev strace man-db groff-base gcc-multilib
  musl-tools lintian dosbox g++-mingw-w64-x86-64 wine wine64 bsdutils dash zsh zip)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]}; run this as root to install them" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

for preset in default sanitize fuzz dos windows; do
  # The suite insists on its libraries, which a build of the programs alone goes without.
  if [ "$preset" = fuzz ]; then cmake --preset "$preset"; else cmake --preset "$preset" -DDAYNUMBER_TESTS=ON; fi
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
