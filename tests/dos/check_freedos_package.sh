#!/usr/bin/env bash
# The FreeDOS package as FreeDOS's package tools take it: APPINFO\DAYNUM.LSM, BIN, DOC\DAYNUM,
# SOURCE\DAYNUM\SOURCES.ZIP, 8.3 names only, an LSM record in CR LF that names the package and its
# version, the very .COM files, the licence and the changelog in CR LF, the source the build came from.
#   check_freedos_package.sh BUILD_DIR VERSION
set -u
build=$(cd "$1" && pwd) version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../checks.sh"
listing=$(cmake -E tar tf "$build/DAYNUM.ZIP" | grep -v '/$' | sort | tr '\n' ' ')
check "DAYNUM.ZIP holds: $listing" test "$listing" = \
  "APPINFO/DAYNUM.LSM BIN/PRENDIVA.COM BIN/SELKOMAR.COM DOC/DAYNUM/CHANGES.TXT DOC/DAYNUM/EXAMPLES.TXT DOC/DAYNUM/LICENSE.TXT DOC/DAYNUM/READ.ME SOURCE/DAYNUM/SOURCES.ZIP "
for name in $listing; do
  check "$name is an 8.3 name in capitals" sh -c "echo '$name' | grep -Eq '^([A-Z0-9_]{1,8}/)*[A-Z0-9_]{1,8}(\\.[A-Z0-9_]{1,3})?\$'"
done
(cd "$work" && cmake -E tar xf "$build/DAYNUM.ZIP")
for program in PRENDIVA SELKOMAR; do
  check "BIN/$program.COM is the build's" cmp -s "$work/BIN/$program.COM" "$build/$program.COM"
done
lsm="$work/APPINFO/DAYNUM.LSM"
check "the LSM opens with Begin3" test "$(head -n 1 "$lsm")" = $'Begin3\r'
check "the LSM closes with End" test "$(tail -n 1 "$lsm")" = $'End\r'
check "the LSM names the package" grep -q $'^Title: *DAYNUM\r$' "$lsm"
check "the LSM names the version $version" grep -q "^Version: *${version//./\\.}"$'\r$' "$lsm"
every_line_ends_in_cr_lf() { ! grep -qv $'\r$' "$1"; }
check "every LSM line ends in CR LF" every_line_ends_in_cr_lf "$lsm"
tree=$(cd "$(dirname "$0")/../.." && pwd)
check "DOC/DAYNUM/LICENSE.TXT is LICENSE in CR LF" cmp -s "$work/DOC/DAYNUM/LICENSE.TXT" <(sed 's/$/\r/' "$tree/LICENSE")
check "DOC/DAYNUM/CHANGES.TXT is the changelog in CR LF" cmp -s "$work/DOC/DAYNUM/CHANGES.TXT" <(sed 's/$/\r/' "$tree/doc/debian/changelog")
mkdir "$work/source" && (cd "$work/source" && cmake -E tar xf "$work/SOURCE/DAYNUM/SOURCES.ZIP")
for file in CMakeLists.txt frame/banner.cpp platform/dos.cpp cmake/dos-com.ld LICENSE; do
  check "SOURCES.ZIP holds the tree's $file" cmp -s "$work/source/$file" "$tree/$file"
done
check "SOURCES.ZIP holds nothing of a build" sh -c "! ls -d '$work/source/build' '$work/source/dist' 2>/dev/null"
report "freedos package"
