#!/usr/bin/env bash
# Sets a scratch copy of the tree to another version: where the changelog's top entry is not that
# version, or the version's digits make too long an 8.3 name, every preset's configure stops and says
# why; with its entry (on top of the others, dated on a day of one digit), the release names it
# everywhere and dates it so (check_release.sh), and every artefact's name carries it.
#   check_version.sh TREE
set -u
tree=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$tree/tests/checks.sh"

# A copy without git, a build or a release, set to VERSION; with ENTRY "new", a changelog entry for it
# on top.
scratch_copy() {
  local copy=$1 version=$2 entry=$3
  mkdir -p "$copy" &&
  tar -C "$tree" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$copy" -xf - &&
  sed -i "s/^set(DAYNUMBER_VERSION .*)\$/set(DAYNUMBER_VERSION $version)/" "$copy/CMakeLists.txt" &&
  if [ "$entry" = new ]; then
    { printf 'daynumber-tools (%s) unstable; urgency=medium\n\n  * A scratch release.\n\n' "$version"
      printf ' -- Day-number tools team <daynumber-tools@example.org>  Tue, 5 Jan 2027 12:00:00 +0000\n\n'
      cat "$tree/doc/debian/changelog"; } > "$copy/changelog" && mv "$copy/changelog" "$copy/doc/debian/changelog"
  fi
}

# version  changelog entry  what follows: "release", or the configure's message (a regular expression)
rows=(
  "9.8     old              doc/debian/changelog's top entry is .*not version 9[.]8"
  "1.10b   new              version 1[.]10b makes the archive name DAYNUM110, longer than"
  "9.8     new              release"
)
for row in "${rows[@]}"; do
  read -r version entry outcome <<<"$row"
  copy=$work/$version-$entry/daynumber-tools
  check "a copy set to $version" scratch_copy "$copy" "$version" "$entry"
  if [ "$outcome" != release ]; then
    for preset in default dos windows; do
      message=$(cmake --preset "$preset" -S "$copy" -B "$copy/build/$preset" -DDAYNUMBER_TESTS=OFF 2>&1 >/dev/null)
      check "$version, changelog $entry: the $preset preset stops, saying /$outcome/" \
        sh -c '! test -f "$1/build/$2/Makefile" && printf "%s" "$3" | tr -s " \n" "  " | grep -q -- "$4"' \
        - "$copy" "$preset" "$message" "$outcome"
    done
    continue
  fi
  check "$version: the release builds" sh -c '"$1/scripts/release.sh" >/dev/null' - "$copy"
  if ! contents=$("$tree/tests/release/check_release.sh" "$copy"); then
    echo "$contents"
    failed=$((failed + 1))
  fi
  for artefact in $(cd "$copy/dist" && ls | grep -vx -e SHA256SUMS -e DAYNUM.ZIP); do
    check "$artefact is named after $version" sh -c 'case $1 in *"$2"* | DAYNUM"$3"[.-]*) ;; *) false ;; esac' \
      - "$artefact" "$version" "${version//[^0-9]/}"
  done
done
report "one version"
