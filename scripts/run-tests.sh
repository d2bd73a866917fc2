#!/usr/bin/env bash
# Installs what the suite needs (as root, with apt-get), then builds and runs every test preset, and
# checks the release: one version everywhere, the same bytes from every build of it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

need_packages cmake make g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev libunicorn-dev strace man-db \
  groff-base libc6-dev-i386 musl-tools lintian dosbox g++-mingw-w64-x86-64 wine wine64 bsdutils dash zsh zip unzip

for preset in default clang sanitize fuzz dos windows; do
  # The suite insists on its libraries, which a build of the programs alone goes without.
  if [ "$preset" = fuzz ]; then cmake --preset "$preset"; else cmake --preset "$preset" -DDAYNUMBER_TESTS=ON; fi
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

tests/release/check_version.sh .
tests/release/check_reproducible.sh
