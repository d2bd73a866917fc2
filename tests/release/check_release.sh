#!/usr/bin/env bash
# Checks a release in TREE/dist as a user receives it: it holds every artefact of the release facts
# (TREE/build/release-default/release-facts, which the release's configure wrote) and no other,
# every artefact is named after the version and says it inside, the programs' banner shows it, the
# changelog's top entry (in the package and as CHANGES.TXT in each archive) is that release and its
# date is the LSM record's, the licence is in every archive, the package's Installed-Size is what it installs, and
# SHA256SUMS covers every artefact.
#   check_release.sh TREE
set -u
tree=$(cd "$1" && pwd)
dist=$tree/dist
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../checks.sh"
facts=$tree/build/release-default/release-facts
# shellcheck source=/dev/null
. "$facts" || { echo "FAILED: no release facts in $facts"; exit 1; }
v=${version//./\\.}  # as a regular expression

# shellcheck disable=SC2086  # the facts' lists are words
# dist holds exactly the facts' artefacts, the source tarball where the tree is a git clone of its
# own (the release makes it only there), and SHA256SUMS.
expected=$(printf '%s\n' $artefacts SHA256SUMS | LC_ALL=C sort)
if [ "$(git -C "$tree" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$tree" && pwd -P)" ]; then
  expected=$(printf '%s\n' $expected "$tarball" | LC_ALL=C sort)
fi
present=$(cd "$dist" && LC_ALL=C ls)
check "dist holds $(tr '\n' ' ' <<<"$expected")not $(tr '\n' ' ' <<<"$present")" test "$present" = "$expected"

# A package for each processor, each labelled with the one its programs are for, in its name and its
# control record; the contents are checked in the one for this machine.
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
  # lintian's man-db leaves a file in TMPDIR each run: here the run's own folder.
  lint=$(TMPDIR=$work lintian --fail-on error,warning --pedantic "$package" 2>&1 | grep -v '^running with root privileges')
  check "lintian finds nothing in $name${lint:+: $lint}" test -z "$lint"
done
# Every package (one an architecture) for its fields, this machine's for its contents.
debs=("$dist"/daynumber-tools_"$version"_*.deb)
deb=$dist/daynumber-tools_${version}_$(dpkg --print-architecture).deb
dpkg-deb -x "$deb" "$work/deb"
# Debian policy 12.3: documentation over 4 KiB is compressed with gzip -9n, the copyright file never.
large=$(cd "$work/deb/usr/share/doc/daynumber-tools" && find . -type f -size +4k ! -name copyright ! -name '*.gz' | tr '\n' ' ')
check "${deb##*/} has no documentation over 4 KiB uncompressed${large:+: $large}" test -z "$large"
# The Windows archives, one a processor, as the facts name them.
read -r -a windows <<<"$(printf '%s\n' $artefacts | grep -x "$archive-WIN[0-9]*[.]zip" | tr '\n' ' ')"
for zip in "$archive.zip" DAYNUM.ZIP "${windows[@]}"; do
  check "dist has $zip" test -f "$dist/$zip"
  mkdir -p "$work/$zip" && (cd "$work/$zip" && unzip -q "$dist/$zip")
done
changelog=$(zcat "$work/deb/usr/share/doc/daynumber-tools/changelog.gz")
released=$(date -u -d "$(sed -n 's/^ -- .*>  //p' <<<"$changelog" | head -n 1)" +%Y-%m-%d)
check "the facts' release date is the changelog's top entry's, $released" test "$release_date" = "$released"

# where                                        the line that must be there (a regular expression)
lines=(
  "$work/deb/usr/share/man/man1/prendiva.1.gz    ^[.]TH PRENDIVA 1 $released \"daynumber-tools $v\""
  "$work/deb/usr/share/man/man1/selkomar.1.gz    ^[.]TH SELKOMAR 1 $released \"daynumber-tools $v\""
  "$work/$archive.zip/READ.ME                    ^$archive: .*, version $v"$'\r$'
  "$work/DAYNUM.ZIP/DOC/DAYNUM/READ.ME           ^$archive: .*, version $v"$'\r$'
  "$work/DAYNUM.ZIP/APPINFO/DAYNUM.LSM           ^Version: *$v"$'\r$'
  "$work/DAYNUM.ZIP/APPINFO/DAYNUM.LSM           ^Entered-date: *$released"$'\r$'
  "$work/DAYNUM.ZIP/APPINFO/DAYNUM.LSM           ^Primary-site: *${primary_site//./\\.}"$'\r$'
  "$work/$archive.zip/CHANGES.TXT                ^daynumber-tools ($v) "
  "$work/DAYNUM.ZIP/DOC/DAYNUM/CHANGES.TXT       ^daynumber-tools ($v) "
)
for zip in "${windows[@]}"; do
  lines+=("$work/$zip/README.TXT  ^${zip%.zip}: .*, version $v"$'\r$' "$work/$zip/CHANGES.TXT  ^daynumber-tools ($v) ")
done
for line in "${lines[@]}"; do
  read -r file pattern <<<"$line"
  check "${file#"$work/"} says: $pattern" sh -c 'zcat -f "$1" | grep -q -- "$2"' - "$file" "$pattern"
done

check "the changelog's top entry is $version" \
  test "$(sed -n '1s/^daynumber-tools (\(.*\)).*/\1/p' <<<"$changelog")" = "$version"
for program in prendiva selkomar; do
  banner=$("$work/deb/usr/bin/$program" /? | head -n 1)
  check "$program's banner, '$banner', shows version $version" grep -qF "(Ver. $version)" <<<"$banner"
done

for changes in "$archive.zip/CHANGES.TXT" DAYNUM.ZIP/DOC/DAYNUM/CHANGES.TXT "${windows[@]/%//CHANGES.TXT}"; do
  check "$changes is the changelog in CR LF" cmp -s "$work/$changes" <(sed 's/$/\r/' <<<"$changelog")
done
for licence in "$archive.zip/LICENSE.TXT" DAYNUM.ZIP/DOC/DAYNUM/LICENSE.TXT "${windows[@]/%//LICENSE.TXT}"; do
  check "$licence is LICENSE in CR LF" cmp -s "$work/$licence" <(sed 's/$/\r/' "$tree/LICENSE")
done
copyright=$work/deb/usr/share/doc/daynumber-tools/copyright
check "the package's copyright file gives the licence" grep -q '^License: Expat$' "$copyright"
check "the package's copyright file gives musl's" grep -q '^ *2005-2020 Rich Felker' "$copyright"
check "the package's copyright file gives the Expat licence's text once" \
  test "$(grep -c 'Permission is hereby granted' "$copyright")" = 1
check "the package's copyright file names the source's files, not installed ones" sh -c '! grep -q "^Files: *usr/" "$1"' - "$copyright"

# As dpkg-gencontrol counts, from the package's own listing: each file's size in KiB rounded up,
# each folder 1 KiB.
installed_size() {
  dpkg-deb -c "$1" | awk '$6 != "./" { total += substr($1, 1, 1) == "d" ? 1 : int(($3 + 1023) / 1024) }
                          END { print total }'
}
for package in "${debs[@]}"; do
  check "${package##*/}'s version is $version" test "$(dpkg-deb -f "$package" Version)" = "$version"
  arch=$(dpkg-deb -f "$package" Architecture)
  musl=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' "musl-dev:$arch")
  check "${package##*/} names the musl it contains: Built-Using: $musl" test "$(dpkg-deb -f "$package" Built-Using)" = "$musl"
  installed=$(installed_size "$package")
  check "${package##*/}'s Installed-Size is $installed, what it installs" \
    test "$(dpkg-deb -f "$package" Installed-Size)" = "$installed"
done

artefacts=$(cd "$dist" && LC_ALL=C ls | grep -vx SHA256SUMS)
check "SHA256SUMS lists every artefact, in byte order" \
  test "$(awk '{ print $2 }' "$dist/SHA256SUMS")" = "$artefacts"
check "SHA256SUMS holds" sh -c "cd '$dist' && sha256sum --quiet -c SHA256SUMS"
report "release contents"
