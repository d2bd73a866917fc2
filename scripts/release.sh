#!/usr/bin/env bash
# Builds the release into dist/: what each preset's build lists in its release-artefacts (the Debian
# packages for amd64, arm64, armhf and i386, DAYNUM10.zip, the FreeDOS package DAYNUM.ZIP,
# DAYNUM10-WIN64.zip and DAYNUM10-WIN32.zip), the source tarball
# daynumber-tools-VERSION.tar.gz of the commit (from a git clone; a tree unpacked from the tarball
# builds the rest) and SHA256SUMS. Only the programs and their archives are built, without tests,
# afresh in build/release-*; the same commit gives the same bytes, dated at SOURCE_DATE_EPOCH where
# it is set, else at the commit's time (cmake/source-date-epoch.cmake). As root it first installs
# what it needs with apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

need_packages cmake make g++ libc6-dev-i386 musl-tools g++-mingw-w64-x86-64 g++-mingw-w64-i686 zip
# The Debian packages for ARM and 32-bit x86: the cross compilers and each processor's musl.
need_architectures arm64 armhf i386
need_packages dpkg-dev g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu musl-dev:arm64 musl-dev:armhf \
  musl-dev:i386

# Each preset whose build makes part of the release.
presets=(default dos windows windows32 linux-aarch64 linux-armhf linux-i686)
# Jobs: CMAKE_BUILD_PARALLEL_LEVEL where set (the test suite gives each check its share), else nproc.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
version=$(sed -n 's/^set(DAYNUMBER_VERSION \(.*\))$/\1/p' CMakeLists.txt)

rm -rf dist
mkdir dist
artefacts=()
for preset in "${presets[@]}"; do
  build=build/release-$preset
  rm -rf "$build"
  cmake --preset "$preset" -B "$build" -DDAYNUMBER_TESTS=OFF >/dev/null
  cmake --build "$build" --parallel "$jobs" >/dev/null
  while read -r target file; do
    cmake --build "$build" --parallel "$jobs" --target "$target" >/dev/null
    artefacts+=("$build/$file")
  done < "$build/release-artefacts"
done
if ! ls "${artefacts[@]}" >/dev/null 2>&1 || ! grep -q '^deb ' build/release-default/release-artefacts; then
  echo "no Debian package: it needs dpkg-deb and musl-tools (the configure step says which is missing)" >&2
  exit 1
fi
cp "${artefacts[@]}" dist/

# The tarball of the commit, dated as the commit, compressed with neither name nor time: the same
# commit, the same bytes. Only this tree's own repository counts, not one it happens to sit in.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "uncommitted changes: the source tarball holds the commit without them" >&2
  fi
  git archive --format=tar --prefix="daynumber-tools-$version/" HEAD | gzip -9n > "dist/daynumber-tools-$version.tar.gz"
else
  echo "not a git clone of its own: no source tarball (a tree unpacked from one builds the rest alike)" >&2
fi

# In byte order whatever the locale.
mapfile -t names < <(cd dist && LC_ALL=C ls)
(cd dist && sha256sum "${names[@]}" > SHA256SUMS && cat SHA256SUMS)
