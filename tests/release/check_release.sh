#!/usr/bin/env bash
# Checks a release in TREE/dist as a user receives it: every artefact names the version set in
# TREE/CMakeLists.txt, the programs' banner shows it, the changelog's one entry is that release and
# its date is the LSM record's, and the licence is in every archive.
#   check_release.sh TREE
set -u
tree=$(cd "$1" && pwd)
dist=$tree/dist
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../checks.sh"
version=$(sed -n 's/^set(DAYNUMBER_VERSION \(.*\))$/\1/p' "$tree/CMakeLists.txt")
check "CMakeLists.txt sets a version ('$version')" test -n "$version"
v=${version//./\\.}  # as a regular expression

# A package for each processor, each labelled with the one its programs are for, in its name and its
# control record; the contents are checked in the one for this machine.
packages=$(cd "$dist" && LC_ALL=C ls daynumber-tools_*.deb | tr '\n' ' ')
expected=$(for arch in amd64 arm64 armhf i386; do printf 'daynumber-tools_%s_%s.deb ' "$version" "$arch"; done)
check "the packages are $expected, not $packages" test "$packages" = "$expected"
for package in "$dist"/daynumber-tools_*.deb; do
  name=$(basename "$package")
  dpkg-deb -x "$package" "$work/$name"
  arch=$(dpkg-deb -f "$package" Architecture)
  machine=$(readelf -h "$work/$name/usr/bin/prendiva" | sed -n 's/^ *Machine: *//p')
  check "$name is daynumber-tools_${version}_$arch.deb" test "$name" = "daynumber-tools_${version}_$arch.deb"
  check "$name's programs are for its processor ($machine)" grep -qx "$arch ${machine}" <<'MACHINES'
amd64 Advanced Micro Devices X86-64
arm64 AArch64
armhf ARM
i386 Intel 80386
s390x IBM S/390
MACHINES
  lint=$(lintian --fail-on error,warning --pedantic "$package" 2>&1 | grep -v '^running with root privileges')
  check "lintian finds nothing in $name${lint:+: $lint}" test -z "$lint"
done
deb=$dist/daynumber-tools_${version}_$(dpkg --print-architecture).deb
dpkg-deb -x "$deb" "$work/deb"
for archive in DAYNUM10.zip DAYNUM.ZIP DAYNUM10-WIN64.zip DAYNUM10-WIN32.zip; do
  mkdir -p "$work/$archive" && (cd "$work/$archive" && unzip -q "$dist/$archive")
done
changelog=$(zcat "$work/deb/usr/share/doc/daynumber-tools/changelog.gz")
released=$(date -u -d "$(sed -n 's/^ -- .*>  //p' <<<"$changelog" | head -n 1)" +%Y-%m-%d)

# where                                      the line that must be there (a regular expression)
lines=(
  "$work/deb/usr/share/man/man1/prendiva.1.gz  ^[.]TH PRENDIVA 1 .* \"daynumber-tools $v\""
  "$work/deb/usr/share/man/man1/selkomar.1.gz  ^[.]TH SELKOMAR 1 .* \"daynumber-tools $v\""
  "$work/DAYNUM10.zip/READ.ME                  ^DAYNUM10: .*, version $v"$'\r$'
  "$work/DAYNUM.ZIP/DOC/DAYNUM/READ.ME         ^DAYNUM10: .*, version $v"$'\r$'
  "$work/DAYNUM.ZIP/APPINFO/DAYNUM.LSM         ^Version: *$v"$'\r$'
  "$work/DAYNUM.ZIP/APPINFO/DAYNUM.LSM         ^Entered-date: *$released"$'\r$'
  "$work/DAYNUM10-WIN64.zip/README.TXT         ^DAYNUM10-WIN64: .*, version $v"$'\r$'
  "$work/DAYNUM10-WIN32.zip/README.TXT         ^DAYNUM10-WIN32: .*, version $v"$'\r$'
)
for line in "${lines[@]}"; do
  read -r file pattern <<<"$line"
  check "${file#"$work/"} says: $pattern" sh -c 'zcat -f "$1" | grep -q -- "$2"' - "$file" "$pattern"
done

check "the package's version is $version" test "$(dpkg-deb -f "$deb" Version)" = "$version"
check "the changelog has one entry, $version" test "$(grep -c '^daynumber-tools (' <<<"$changelog")" = 1 \
  -a "$(sed -n '1s/^daynumber-tools (\(.*\)).*/\1/p' <<<"$changelog")" = "$version"
for program in prendiva selkomar; do
  banner=$("$work/deb/usr/bin/$program" /? | head -n 1)
  check "$program's banner, '$banner', shows version $version" grep -qF "(Ver. $version)" <<<"$banner"
done

for licence in DAYNUM10.zip/LICENSE.TXT DAYNUM.ZIP/DOC/DAYNUM/LICENSE.TXT DAYNUM10-WIN64.zip/LICENSE.TXT \
               DAYNUM10-WIN32.zip/LICENSE.TXT; do
  check "$licence is LICENSE in CR LF" cmp -s "$work/$licence" <(sed 's/$/\r/' "$tree/LICENSE")
done
copyright=$work/deb/usr/share/doc/daynumber-tools/copyright
check "the package's copyright file gives the licence" grep -q '^License: Expat$' "$copyright"
check "the package's copyright file gives musl's" grep -q '^Copyright: 2005-2020 Rich Felker' "$copyright"
report "release contents"
