#!/usr/bin/env bash
# Builds the release into dist/: what each preset's build lists in its release-artefacts (the Debian
# packages, the DOS archive, the FreeDOS package DAYNUM.ZIP, the Windows archives), the source tarball
# of the commit (from a git clone; a tree unpacked from the tarball builds the rest) and SHA256SUMS.
# The presets, the version and the names are the release facts that the configure step writes
# (cmake/version.cmake), read from the first build's release-facts. Only the programs and their
# archives are built, without tests, afresh in build/release-*; the same commit gives the same bytes, dated at SOURCE_DATE_EPOCH where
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

# Each preset whose build makes part of the release, as the facts list them; the default preset's
# configure writes them.
configure() {  # PRESET
  rm -rf "build/release-$1"
  cmake --preset "$1" -B "build/release-$1" -DDAYNUMBER_TESTS=OFF >/dev/null
}
configure default
# shellcheck source=/dev/null
. build/release-default/release-facts
read -r -a presets <<<"$presets"
# Jobs: CMAKE_BUILD_PARALLEL_LEVEL where set (the test suite gives each check its share), else nproc.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

rm -rf dist
mkdir dist
made=()
for preset in "${presets[@]}"; do
  build=build/release-$preset
  [ "$preset" = default ] || configure "$preset"
  cmake --build "$build" --parallel "$jobs" >/dev/null
  while read -r target file; do
    cmake --build "$build" --parallel "$jobs" --target "$target" >/dev/null
    made+=("$build/$file")
  done < "$build/release-artefacts"
done
cp "${made[@]}" dist/
# Every artefact of the facts and no other, or no release.
# shellcheck disable=SC2086  # the names are words
listed=$(printf '%s\n' $artefacts | LC_ALL=C sort | tr '\n' ' ')
present=$(cd dist && LC_ALL=C ls | tr '\n' ' ')
if [ "$present" != "$listed" ]; then
  echo "the builds made $present, not the release's $listed (a Debian package needs dpkg-deb and" \
    "musl-tools: the configure step says which is missing)" >&2
  exit 1
fi

# The tarball of the commit, dated as the commit, compressed with neither name nor time: the same
# commit, the same bytes. Only this tree's own repository counts, not one it happens to sit in.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "uncommitted changes: the source tarball holds the commit without them" >&2
  fi
  git archive --format=tar --prefix="${tarball%.tar.gz}/" HEAD | gzip -9n > "dist/$tarball"
else
  echo "not a git clone of its own: no source tarball (a tree unpacked from one builds the rest alike)" >&2
fi

# In byte order whatever the locale.
mapfile -t names < <(cd dist && LC_ALL=C ls)
(cd dist && sha256sum "${names[@]}" > SHA256SUMS && cat SHA256SUMS)
