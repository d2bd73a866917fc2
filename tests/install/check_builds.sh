#!/usr/bin/env bash
# Each POSIX build names what it contains: built with musl, with the system's C library statically
# and dynamically with clang, the installed programs need what the row says (no shared library, or
# only the C library) and the copyright file gives the terms of the C library linked in, and only
# those, in its header paragraph (its Files paragraphs name the source's files, not installed
# paths), each licence's text once.
#   check_builds.sh TREE
set -u
tree=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$tree/tests/checks.sh"

# name     shared libraries  the C library's terms (a line of them, no spaces)  cache options
rows=(
  "musl    none              Rich.Felker              -DDAYNUMBER_STATIC=ON"
  "glibc   none              ^License:.LGPL-2[.]1[+]$              -DDAYNUMBER_STATIC=ON -DDAYNUMBER_MUSL_GCC_FILE=$work/none"
  "clang   libc.so.6         none                                  -DDAYNUMBER_STATIC=OFF -DCMAKE_CXX_COMPILER=clang++"
)
stanzas=('Rich.Felker' '^License:.LGPL-2[.]1[+]$')
for row in "${rows[@]}"; do
  read -r name libraries stanza options <<<"$row"
  build=$work/$name prefix=$work/$name-installed
  # shellcheck disable=SC2086  # the options are words
  if ! { cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDAYNUMBER_TESTS=OFF $options &&
         cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" &&
         cmake --install "$build" --prefix "$prefix"; } >"$build.log" 2>&1; then
    tail -n 5 "$build.log"
    check "$name: builds and installs" false
    continue
  fi
  for program in prendiva selkomar; do
    needed=$(readelf -d "$prefix/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
    check "$name: $program needs ${needed:-no shared library}, not ${libraries}" test "${needed:-none }" = "$libraries "
  done
  copyright=$prefix/share/doc/daynumber-tools/copyright
  check "$name: the copyright file gives the authors' terms" grep -q '^License: Expat$' "$copyright"
  check "$name: no Files paragraph names an installed path" sh -c '! grep -q "^Files: *usr/" "$1"' - "$copyright"
  check "$name: the Expat licence's text once" test "$(grep -c 'Permission is hereby granted' "$copyright")" = 1
  for other in "${stanzas[@]}"; do
    if [ "$stanza" != none ] && [ "$other" = "$stanza" ]; then
      check "$name: the copyright file has /$other/" grep -q -- "$other" "$copyright"
    else
      check "$name: the copyright file has no /$other/" sh -c '! grep -q -- "$1" "$2"' - "$other" "$copyright"
    fi
  done
done
report "builds name what they contain"
