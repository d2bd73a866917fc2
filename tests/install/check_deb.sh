#!/usr/bin/env bash
# Builds the Debian package, lints it, installs it with dpkg -i, uses it, removes it and checks
# nothing is left; a cross build's package is used under its EMULATOR (its words, or "" for none).
# Needs root; skipped (status 77) without it or when the package is installed already.
#   check_deb.sh BUILD_DIR PACKAGE [EMULATOR]
set -u
build=$1 deb=$2 emulator=${3:-}
if [ "$(id -u)" -ne 0 ] || ! command -v dpkg >/dev/null; then echo "not root: skipped"; exit 77; fi
if dpkg-query -W daynumber-tools >/dev/null 2>&1; then echo "daynumber-tools is installed already: skipped"; exit 77; fi
. "$(dirname "$0")/../checks.sh"
cmake --build "$build" --target deb >/dev/null || { echo "FAILED: cmake --build $build --target deb"; exit 1; }
lint=$(lintian --fail-on error,warning --pedantic "$deb" 2>&1 | grep -v '^running with root privileges')
check "lintian finds nothing${lint:+: $lint}" test -z "$lint"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
for program in prendiva selkomar; do
  size=$(stat -c %s "$work/usr/bin/$program")
  check "$program is $size bytes, at most 64 KiB" test "$size" -le 65536
  check "$program has no .comment section" sh -c "! readelf -S '$work/usr/bin/$program' | grep -q '\.comment'"
  check "$program needs no shared library" sh -c "! readelf -d '$work/usr/bin/$program' 2>/dev/null | grep -q NEEDED"
done
check "dpkg -i" dpkg -i "$deb"
# shellcheck disable=SC2086 # the emulator's words
check "prendiva on the PATH" test "$($emulator /usr/bin/prendiva 25 1 2009)" = 2454857
# shellcheck disable=SC2086
check "selkomar on the PATH" test "$($emulator /usr/bin/selkomar 2454857)" = 20090125
check "man page found by man" sh -c 'MANWIDTH=80 man -P cat selkomar 2>/dev/null | grep -q "day number"'
check "EXAMPLES.TXT in the documentation" test -f /usr/share/doc/daynumber-tools/EXAMPLES.TXT
check "the licence in the copyright file" grep -q "^License: Expat$" /usr/share/doc/daynumber-tools/copyright
check "dpkg -r" dpkg -r daynumber-tools
for file in /usr/bin/prendiva /usr/bin/selkomar /usr/share/man/man1/prendiva.1 /usr/share/doc/daynumber-tools; do
  check "$file removed" test ! -e "$file"
done
report "deb"
