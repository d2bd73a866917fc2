#!/usr/bin/env bash
# Builds the release into dist/: the Debian packages (amd64, arm64, armhf, i386), DAYNUM10.zip, the FreeDOS package DAYNUM.ZIP,
# DAYNUM10-WIN64.zip and SHA256SUMS. Only the programs and their archives are built, without tests,
# afresh in build/release-*; the same commit gives the same bytes, dated at SOURCE_DATE_EPOCH where it
# is set, else at the last commit. As root it first installs what it needs with apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

need_packages cmake make g++ libc6-dev-i386 musl-tools g++-mingw-w64-x86-64 zip
# The Debian packages for ARM and 32-bit x86: the cross compilers and each processor's musl.
need_architectures arm64 armhf i386
need_packages dpkg-dev g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu musl-dev:arm64 musl-dev:armhf \
  musl-dev:i386

for preset in default dos windows; do
  build=build/release-$preset
  rm -rf "$build"
  cmake --preset "$preset" -B "$build" -DDAYNUMBER_TESTS=OFF >/dev/null
  cmake --build "$build" --parallel 4 >/dev/null
done
if ! cmake --build build/release-default --target deb >/dev/null; then
  echo "no Debian package: it needs dpkg-deb and musl-tools (the configure step says which is missing)" >&2
  exit 1
fi

artefacts=(build/release-default/daynumber-tools_*.deb build/release-dos/DAYNUM10.zip build/release-dos/DAYNUM.ZIP
           build/release-windows/DAYNUM10-WIN64.zip)
# DAYNUM10-WIN32.zip: the 32-bit Windows programs, built as the 64-bit ones are.
need_packages g++-mingw-w64-i686
rm -rf build/release-windows32
cmake --preset windows32 -B build/release-windows32 -DDAYNUMBER_TESTS=OFF >/dev/null
cmake --build build/release-windows32 --parallel 4 >/dev/null
artefacts+=(build/release-windows32/DAYNUM10-WIN32.zip)

# The same package for 64- and 32-bit ARM and 32-bit x86, each labelled with its processor.
for preset in linux-aarch64 linux-armhf linux-i686; do
  build=build/release-$preset
  rm -rf "$build"
  cmake --preset "$preset" -B "$build" -DDAYNUMBER_TESTS=OFF >/dev/null
  cmake --build "$build" --parallel 4 >/dev/null
  cmake --build "$build" --target deb >/dev/null
  artefacts+=("$build"/daynumber-tools_*.deb)
done
rm -rf dist
mkdir dist
cp "${artefacts[@]}" dist/
mapfile -t names < <(for artefact in "${artefacts[@]}"; do basename "$artefact"; done | LC_ALL=C sort)
(cd dist && sha256sum "${names[@]}" > SHA256SUMS && cat SHA256SUMS)
