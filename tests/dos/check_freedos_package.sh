#!/usr/bin/env bash
# The FreeDOS package as FreeDOS's package tools take it: APPINFO\DAYNUM.LSM, BIN, DOC\DAYNUM,
# SOURCE\DAYNUM\SOURCES.ZIP, 8.3 names only (inside SOURCES.ZIP too), every member made as under DOS
# (zip -k), an LSM record in CR LF with every field the LSM format requires, that names the package,
# its version and release date, with a one-line Summary, the very .COM files, the licence and the
# changelog in CR LF, the source the build came from.
#   check_freedos_package.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
# shellcheck source=/dev/null
. "$build/release-facts" || { echo "FAILED: no release facts in $build"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../checks.sh"
listing=$(cmake -E tar tf "$build/DAYNUM.ZIP" | grep -v '/$' | sort | tr '\n' ' ')
check "DAYNUM.ZIP holds: $listing" test "$listing" = \
  "APPINFO/DAYNUM.LSM BIN/PRENDIVA.COM BIN/SELKOMAR.COM DOC/DAYNUM/CHANGES.TXT DOC/DAYNUM/EXAMPLES.TXT DOC/DAYNUM/LICENSE.TXT DOC/DAYNUM/READ.ME SOURCE/DAYNUM/SOURCES.ZIP "
eight_three() { grep -Eq '^([A-Z0-9_]{1,8}/)*[A-Z0-9_]{1,8}([.][A-Z0-9_]{1,3})?/?$' <<<"$1"; }
for name in $listing; do
  check "$name is an 8.3 name in capitals" eight_three "$name"
done
# zipinfo's third column names the system a member was made on: fat for DOS.
made_on=$(zipinfo "$build/DAYNUM.ZIP" | awk 'NF >= 9 && $1 ~ /^[-d]/ { print $3 }' | sort -u | tr '\n' ' ')
check "every member of DAYNUM.ZIP made as under DOS (zip -k), not on $made_on" test "$made_on" = "fat "
(cd "$work" && cmake -E tar xf "$build/DAYNUM.ZIP")
for program in PRENDIVA SELKOMAR; do
  check "BIN/$program.COM is the build's" cmp -s "$work/BIN/$program.COM" "$build/$program.COM"
done
lsm="$work/APPINFO/DAYNUM.LSM"
check "the LSM opens with Begin3" test "$(head -n 1 "$lsm")" = $'Begin3\r'
check "the LSM closes with End" test "$(tail -n 1 "$lsm")" = $'End\r'
check "the LSM names the package" grep -q $'^Title: *DAYNUM\r$' "$lsm"
check "the LSM names the version $version" grep -q "^Version: *${version//./\\.}"$'\r$' "$lsm"
check "the LSM's Entered-date is the release date, $release_date" grep -q "^Entered-date: *$release_date"$'\r$' "$lsm"
check "the release date $release_date is a date as YYYY-MM-DD" \
  sh -c 'test "$(date -u -d "$1" +%Y-%m-%d 2>/dev/null)" = "$1"' - "$release_date"
# The fields the LSM format requires, each once and not empty.
for field in Title Version Entered-date Description Author Primary-site; do
  check "the LSM has its $field" test "$(grep -c "^$field: *[^ \r]" "$lsm")" = 1
done
check "the LSM's Primary-site is the release's, $primary_site" grep -q "^Primary-site: *$primary_site"$'\r$' "$lsm"
summary=$(sed -n 's/^Summary: *//p' "$lsm" | tr -d '\r')
check "the LSM's Summary is one line of at most 80 characters (${#summary})" test "${#summary}" -le 80
every_line_ends_in_cr_lf() { ! grep -qv $'\r$' "$1"; }
check "every LSM line ends in CR LF" every_line_ends_in_cr_lf "$lsm"
tree=$(cd "$(dirname "$0")/../.." && pwd)
check "DOC/DAYNUM/LICENSE.TXT is LICENSE in CR LF" cmp -s "$work/DOC/DAYNUM/LICENSE.TXT" <(sed 's/$/\r/' "$tree/LICENSE")
check "DOC/DAYNUM/CHANGES.TXT is the changelog in CR LF" cmp -s "$work/DOC/DAYNUM/CHANGES.TXT" <(sed 's/$/\r/' "$tree/doc/debian/changelog")
mkdir "$work/source" && (cd "$work/source" && cmake -E tar xf "$work/SOURCE/DAYNUM/SOURCES.ZIP")
inner=$(cd "$work/source" && find . -mindepth 1 | sed 's|^\./||' | tr '\n' ' ')
check "SOURCES.ZIP holds $archive.TAR alone, not $inner" test "$inner" = "$archive.TAR "
(cd "$work/source" && tar -xf "$archive.TAR" && rm "$archive.TAR")
for file in CMakeLists.txt frame/banner.cpp platform/dos.cpp cmake/dos-com.ld LICENSE; do
  check "SOURCES.ZIP holds the tree's $file" cmp -s "$work/source/$file" "$tree/$file"
done
check "SOURCES.ZIP holds nothing of a build" sh -c "! ls -d '$work/source/build' '$work/source/dist' 2>/dev/null"
report "freedos package"
