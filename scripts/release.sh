#!/usr/bin/env bash
# Builds the release into dist/: the Debian package, DAYNUM10.zip, the FreeDOS package DAYNUM.ZIP,
# DAYNUM10-WIN64.zip and SHA256SUMS. Only the programs and their archives are built, without tests,
# afresh in build/release-*; the same commit gives the same bytes, dated at SOURCE_DATE_EPOCH where it
# is set, else at the last commit. As root it first installs what it needs with apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

need_packages cmake make g++ libc6-dev-i386 musl-tools g++-mingw-w64-x86-64 zip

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
rm -rf dist
mkdir dist
cp "${artefacts[@]}" dist/
mapfile -t names < <(for artefact in "${artefacts[@]}"; do basename "$artefact"; done | LC_ALL=C sort)
(cd dist && sha256sum "${names[@]}" > SHA256SUMS && cat SHA256SUMS)
