#!/usr/bin/env bash
# Builds the Debian package, lints it, installs it with dpkg -i into a root of its own (its own dpkg
# database, never the host's), uses it (a cross build's under its EMULATOR: its words, or "" for
# none), removes it and checks nothing is left. Skipped (status 77) without dpkg.
#   check_deb.sh BUILD_DIR PACKAGE [EMULATOR]
set -u
build=$1 deb=$2 emulator=${3:-}
if ! command -v dpkg >/dev/null; then echo "no dpkg: skipped"; exit 77; fi
. "$(dirname "$0")/../checks.sh"
cmake --build "$build" --target deb >/dev/null || { echo "FAILED: cmake --build $build --target deb"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# lintian's man-db leaves a file in TMPDIR each run: here the run's own folder.
lint=$(TMPDIR=$work lintian --fail-on error,warning --pedantic "$deb" 2>&1 | grep -v '^running with root privileges')
check "lintian finds nothing${lint:+: $lint}" test -z "$lint"
# The private root: an empty dpkg database in it; dpkg runs no maintainer script of this package.
root=$work/root admin=$work/root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status" "$admin/available"
private_dpkg() { dpkg --root="$root" --force-not-root --force-script-chrootless --log=/dev/null "$@" >/dev/null; }
# A cross build's package is for another processor, which the private database is told of.
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$arch" = "$(dpkg --print-architecture)" ] || private_dpkg --add-architecture "$arch"
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
for program in prendiva selkomar; do
  size=$(stat -c %s "$work/unpacked/usr/bin/$program")
  check "$program is $size bytes, at most 64 KiB" test "$size" -le 65536
  check "$program has no .comment section" sh -c "! readelf -S '$work/unpacked/usr/bin/$program' | grep -q '\.comment'"
  check "$program needs no shared library" sh -c "! readelf -d '$work/unpacked/usr/bin/$program' 2>/dev/null | grep -q NEEDED"
done
check "dpkg -i into the private root" private_dpkg -i "$deb"
check "the private database has it" sh -c "dpkg-query --admindir='$admin' -W daynumber-tools >/dev/null"
# shellcheck disable=SC2086 # the emulator's words
check "prendiva installed" test "$($emulator "$root/usr/bin/prendiva" 25 1 2009)" = 2454857
# shellcheck disable=SC2086
check "selkomar installed" test "$($emulator "$root/usr/bin/selkomar" 2454857)" = 20090125
check "the help names the package's documentation folder" \
  sh -c '$1 "$2" --help | grep -qx "Examples: EXAMPLES.TXT in /usr/share/doc/daynumber-tools"' - "$emulator" "$root/usr/bin/selkomar"
check "man page found by man" sh -c "MANPATH='$root/usr/share/man' MANWIDTH=80 man -P cat selkomar 2>/dev/null | grep -q 'day number'"
check "EXAMPLES.TXT in the documentation, compressed (over 4 KiB)" \
  sh -c 'gzip -dc "$1" | cmp -s - "$2"' - "$root/usr/share/doc/daynumber-tools/EXAMPLES.TXT.gz" "$(dirname "$0")/../../doc/EXAMPLES.TXT"
# Debian policy 12.3: documentation over 4 KiB is compressed, the copyright file never.
large=$(cd "$root/usr/share/doc/daynumber-tools" && find . -type f -size +4k ! -name copyright ! -name '*.gz' | tr '\n' ' ')
check "no documentation over 4 KiB uncompressed${large:+: $large}" test -z "$large"
check "the licence in the copyright file" grep -q "^License: Expat$" "$root/usr/share/doc/daynumber-tools/copyright"
check "dpkg -r" private_dpkg -r daynumber-tools
for file in usr/bin/prendiva usr/bin/selkomar usr/share/man/man1/prendiva.1.gz usr/share/doc/daynumber-tools; do
  check "$file removed" test ! -e "$root/$file"
done
left=$(find "$root" -path "$admin" -prune -o -type f -print | sed "s|^$root/||" | tr '\n' ' ')
check "no file left${left:+: $left}" test -z "$left"
report "deb"
