#!/usr/bin/env bash
# Unpacks the tree into a table of folders, configures and builds the DOS preset in each (the build
# folder inside the tree, as scripts/release.sh has it) and checks that every folder gives the same
# .COM bytes. As root the table sits in a private /tmp (a tmpfs in a mount namespace of its own), so
# that the first row is the very folder where CMake's compiler identification once failed; elsewhere
# the same names sit under a folder of the run.
#   check_folders.sh TREE RELEASE_FACTS
set -u
tree=$(cd "$1" && pwd)
. "$tree/tests/checks.sh"
# The version, from the release facts of the configure (cmake/version.cmake).
# shellcheck source=/dev/null
. "$2" || { echo "FAILED: no release facts in $2"; exit 1; }

# Folders relative to the base, the first a release unpacked among other work; names with spaces,
# deep ones and long generated ones.
long=$(printf 'generated-%.0s' {1..20})
deep=$(printf 'level%s/' {1..40})
folders=(
  "probe-lto/release work 11/packages/daynumber-tools-$version"
  "with spaces/two  spaces/ trailing "
  "${deep}daynumber-tools"
  "$long/$long/$long/daynumber-tools"
  "x"
)

# In BASE: each folder unpacked from the tarball SOURCE, configured and built, its .COM files
# compared with the first folder's.
build_all() {
  local base=$1 source=$2 folder first=
  for folder in "${folders[@]}"; do
    local at="$base/$folder"
    mkdir -p "$at" && tar -C "$at" -xf "$source"
    check "configures in '$folder'" sh -c 'cmake --preset dos -S "$1" -B "$1/build/release-dos" -DDAYNUMBER_TESTS=OFF >"$1.log" 2>&1 ||
      { tail -n 5 "$1.log"; false; }' - "$at"
    check "builds in '$folder'" sh -c 'cmake --build "$1/build/release-dos" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target PRENDIVA SELKOMAR >"$1.log" 2>&1 ||
      { tail -n 5 "$1.log"; false; }' - "$at"
    if [ -z "$first" ]; then first=$at; continue; fi
    for program in PRENDIVA SELKOMAR; do
      check "$program.COM from '$folder' is the first folder's" \
        cmp -s "$first/build/release-dos/$program.COM" "$at/build/release-dos/$program.COM"
    done
  done
  report "DOS preset in every folder (under $base)"
}

# The tree as a tarball: nothing of a build or of git; a stream, so that it reaches a covered /tmp.
source_tar() { tar -C "$tree" --exclude=./build --exclude=./dist --exclude=./.git -cf - .; }

if [ "$(id -u)" -eq 0 ] && unshare -m --propagation private true 2>/dev/null; then
  export -f build_all check report
  source_tar | folders_list=$(printf '%s\n' "${folders[@]}") \
    unshare -m --propagation private bash -c '
    set -u
    mount -t tmpfs daynumber-folders /tmp && cd /tmp || exit 1  # the old working folder is hidden now
    cat > /tmp/source.tar
    mapfile -t folders <<<"$folders_list"
    passed=0 failed=0
    build_all /tmp /tmp/source.tar'
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  source_tar > "$work/source.tar"
  build_all "$work" "$work/source.tar"
fi
