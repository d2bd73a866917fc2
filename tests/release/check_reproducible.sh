#!/usr/bin/env bash
# Builds the release four times (and the DOS archives a fifth) and compares what users get, byte for byte:
#   a  a clone of this work tree (the work tree's files committed in the clone as HEAD was, authored a
#      month before: a rebased or amended commit's author date is not its commit date);
#   b  another clone, in the folder where CMake once failed, run from a path through a symlink, on a
#      tmpfs where a's is on disk (or the other way round; as root, in a mount namespace of its own),
#      with another time zone, umask and a UTF-8 locale whose collation is not byte order, sources dated long before the commit, as
#      another user, after stale packages and archives were left in its build folders: the same bytes;
#   c  a's source tarball unpacked inside an unrelated git repository, built without git or
#      SOURCE_DATE_EPOCH: the same bytes as a's, but for the tarball, which it does not make;
#   d  a clone with SOURCE_DATE_EPOCH set: every member of every archive and package dated then;
#   e  a's source tarball with SOURCE_DATE_EPOCH set, the DOS archives only: their members dated then.
# Then checks a's contents (check_release.sh).
#   check_reproducible.sh
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
. "$root/tests/checks.sh"
# As root in a tree of another user's, git refuses the tree ("dubious ownership") unless told it is
# safe; a clone passes on neither -c nor GIT_CONFIG_COUNT to the source's git, so a global file, for
# the commands on the tree only.
trust=
if [ "$(id -u)" -eq 0 ] && [ "$(stat -c %u "$root")" -ne 0 ]; then
  trust=$work/trust
  printf '[safe]\n\tdirectory = %s\n\tdirectory = %s/.git\n' "$root" "$root" > "$trust"
fi
git_on_tree() { if [ -n "$trust" ]; then GIT_CONFIG_GLOBAL=$trust git "$@"; else git "$@"; fi; }

# A clone at the same commit with the work tree's files laid over it and committed as HEAD was, so
# that every clone of the same work tree has the same commit, the same time and the same tarball;
# authored a month before it was committed, so that only the commit's time can date the release.
copy_tree() {
  local head_time author_time
  head_time="$(git_on_tree -C "$root" log -1 --format=%ct) +0000"
  author_time="$(($(git_on_tree -C "$root" log -1 --format=%ct) - 30 * 86400)) +0000"
  # No hard links to the tree's objects: release_in gives the clone to its user, chown and all.
  git_on_tree clone -q --no-hardlinks "$root" "$1" &&
  (cd "$root" && git_on_tree ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -C "$1" --no-same-permissions -xf - &&
  (cd "$root" && git_on_tree ls-files -z --deleted) | (cd "$1" && xargs -0r rm -f) &&
  (cd "$1" && git add -A &&
    GIT_AUTHOR_DATE=$author_time GIT_COMMITTER_DATE=$head_time \
      git -c user.name="release check" -c user.email=check@example.org commit -q --allow-empty -m "The work tree as checked")
}

# Runs a command as USER where this runs as root (so that owners cannot leak in), else as itself.
as_user() {
  local user=$1
  shift
  if [ "$(id -u)" -eq 0 ] && [ "$user" != root ]; then runuser -u "$user" -- "$@"; else "$@"; fi
}

# What a build folder may hold from an earlier release: a package of another version, an archive
# with a member no longer listed, a stale stage, a stale dist.
leave_stale() {
  mkdir -p "$1/build/release-default" "$1/build/release-dos/stage/$archive.zip" "$1/dist" &&
  echo old > "$1/build/release-default/daynumber-tools_0.9_amd64.deb" &&
  echo old > "$1/build/release-dos/stage/$archive.zip/OLD.TXT" &&
  (cd "$1/build/release-dos/stage/$archive.zip" && zip -q "../../$archive.zip" OLD.TXT) &&
  echo old > "$1/dist/OLD.ZIP"
}

# The release of the tree in FOLDER, with TZ, umask, LC_ALL, sources dated DATED, as USER.
release_in() {
  local folder=$1 zone=$2 mask=$3 locale=$4 dated=$5 user=$6
  find -H "$folder" -path "$folder/.git" -prune -o -exec touch -d "$dated" {} + &&
  { [ "$(id -u)" -ne 0 ] || chown -R -H "$user" "$folder"; } &&
  (umask "$mask" && cd "$folder" && as_user "$user" env TZ="$zone" LC_ALL="$locale" scripts/release.sh >/dev/null)
}
failed_release() { echo "FAILED: the release in $1"; report "reproducible release"; exit 1; }

# A UTF-8 locale that collates otherwise than bytes: an installed one, else one made for this run.
locale=
for name in en_US.UTF-8 en_US.utf8 de_DE.UTF-8; do
  if [ "$(printf 'a\nB\n' | LC_ALL=$name sort 2>/dev/null | head -n 1)" = a ]; then locale=$name; break; fi
done
if [ -z "$locale" ] && mkdir -p "$work/locales" && localedef -i en_US -f UTF-8 "$work/locales/en_US.UTF-8" 2>/dev/null; then
  export LOCPATH=$work/locales
  locale=en_US.UTF-8
fi
if [ "$(printf 'a\nB\n' | LC_ALL=$locale sort 2>/dev/null | head -n 1)" != a ]; then
  echo "SKIPPED: no UTF-8 locale with its own collation (localedef failed); b builds under C.UTF-8"
  locale=C.UTF-8
fi

copy_tree "$work/a/daynumber-tools" &&
  release_in "$work/a/daynumber-tools" UTC 002 C now root || failed_release a
# The release's facts, as a's configure wrote them.
# shellcheck source=/dev/null
. "$work/a/daynumber-tools/build/release-default/release-facts" || failed_release "a (no release facts)"

# b's file system: a tmpfs where /tmp is on disk, the disk where /tmp is a tmpfs. The release runs
# from the folder's path through a symlink (b_link), as a packager's tree is often reached.
b_base=$work/b
on_tmpfs=
if [ "$(stat -f -c %T "$work")" = tmpfs ]; then
  b_base=$root/build/check-reproducible-b
  rm -rf "$b_base"
  trap 'rm -rf "$work" "$b_base"' EXIT
elif [ "$(id -u)" -eq 0 ] && unshare -m --propagation private true 2>/dev/null; then
  on_tmpfs=yes
else
  echo "SKIPPED: b on a tmpfs (that needs root and unshare -m); b builds on the same file system as a"
fi
b_folder="$b_base/release work 11/packages/daynumber-tools-$version"
b_link="$work/b-link/daynumber-tools-$version"
mkdir -p "$b_base" "$work/b-link" && ln -s "$b_folder" "$b_link"

b_dist=$work/b-dist
export -f copy_tree git_on_tree as_user leave_stale release_in
export root b_folder b_link b_dist locale archive trust
b_steps='copy_tree "$b_folder" && leave_stale "$b_folder" &&
  release_in "$b_link" Pacific/Kiritimati 077 "$locale" 1990-01-01 nobody && cp -r "$b_folder/dist" "$b_dist"'
if [ -n "$on_tmpfs" ]; then
  unshare -m --propagation private bash -c "mount -t tmpfs -o mode=755 release-check '$b_base' &&
    test \"\$(stat -f -c %T '$b_base')\" = tmpfs && $b_steps"
else
  bash -c "$b_steps"
fi || failed_release "b ($b_link, a symlink to $b_folder: TZ=Pacific/Kiritimati, umask 077, LC_ALL=$locale, sources of 1990, nobody)"

# c: the tarball in an unrelated repository whose commit is of another time.
a=$work/a/daynumber-tools/dist
c=$work/c/unrelated
mkdir -p "$c" && git -C "$c" init -q && touch "$c/file" && git -C "$c" add file &&
  GIT_AUTHOR_DATE="1000000000 +0000" GIT_COMMITTER_DATE="1000000000 +0000" \
    git -C "$c" -c user.name=other -c user.email=other@example.org commit -qm other &&
  tar -C "$c" -xzf "$a/$tarball" &&
  (unset SOURCE_DATE_EPOCH && release_in "$c/daynumber-tools-$version" UTC 022 C now root) ||
  failed_release "c (the tarball in $c)"

d=$work/d/daynumber-tools d_epoch=946684800 d_date=2000-01-01
copy_tree "$d" && (export SOURCE_DATE_EPOCH=$d_epoch && release_in "$d" UTC 022 C now root) ||
  failed_release "d (SOURCE_DATE_EPOCH=$d_epoch)"

listing() { (cd "$1" && LC_ALL=C ls); }
# What an archive holds, member by member, with each member's checksum: where two differ, the lines
# that differ say which member and how.
describe() {
  local unpacked
  unpacked=$(mktemp -d)
  case $1 in
    *.zip|*.ZIP) zipinfo -v "$1" | grep -v "^Archive:"; unzip -qd "$unpacked" "$1" ;;
    *.deb) dpkg-deb -I "$1"; dpkg-deb -c "$1"; ar tv "$1"; dpkg-deb -R "$1" "$unpacked" ;;
    *.tar.gz) tar -tvzf "$1" ;;
    *) cat "$1" ;;
  esac
  (cd "$unpacked" && find . -type f | LC_ALL=C sort | xargs -r sha256sum)
  rm -rf "$unpacked"
}
same_bytes() {
  cmp -s "$1" "$2" && return 0
  diff <(describe "$1") <(describe "$2") | head -n 40
  return 1
}

check "b: the same artefacts: $(listing "$a" | tr '\n' ' ')" test "$(listing "$a")" = "$(listing "$b_dist")"
for artefact in $(listing "$a"); do
  check "b: $artefact the same bytes" same_bytes "$a/$artefact" "$b_dist/$artefact"
done

c_dist=$c/daynumber-tools-$version/dist
check "c: the artefacts but the tarball" test "$(listing "$a" | grep -vx "$tarball")" = "$(listing "$c_dist")"
for artefact in $(listing "$c_dist" | grep -vx SHA256SUMS); do
  check "c: $artefact the same bytes" same_bytes "$a/$artefact" "$c_dist/$artefact"
done
check "c: SHA256SUMS the same but for the tarball" \
  test "$(grep -v " $tarball\$" "$a/SHA256SUMS")" = "$(cat "$c_dist/SHA256SUMS")"

# Every member's date: zip members in the archive's own (UTC) time; the package's data and control
# members in UTC.
member_dates() {
  case $1 in
    *.zip|*.ZIP) zipinfo -T "$1" | awk '$7 ~ /^[0-9]+[.][0-9]+$/ {
                   print substr($7, 1, 4) "-" substr($7, 5, 2) "-" substr($7, 7, 2), substr($7, 10, 4) }' ;;
    *.deb) { dpkg-deb --fsys-tarfile "$1"; } | TZ=UTC tar -tvf - | awk '{ print $4, $5 }' | tr -d :
           dpkg-deb --ctrl-tarfile "$1" | TZ=UTC tar -tvf - | awk '{ print $4, $5 }' | tr -d : ;;
  esac
}
d_dist=$d/dist
for artefact in $(listing "$d_dist"); do
  case $artefact in *.zip|*.ZIP|*.deb)
    dates=$(member_dates "$d_dist/$artefact" | sort -u | tr '\n' ' ')
    check "d: every member of $artefact dated at SOURCE_DATE_EPOCH, $d_date 00:00 UTC (not $dates)" \
      test "$dates" = "$d_date 0000 " ;;
  esac
done
check "d: the tarball is the commit's, whatever SOURCE_DATE_EPOCH says" cmp -s "$a/$tarball" "$d_dist/$tarball"

# e: SOURCE_DATE_EPOCH outranks the commit's time that the tarball carries.
e=$work/e/${tarball%.tar.gz}
mkdir -p "$work/e" && tar -C "$work/e" -xzf "$a/$tarball" &&
  (export SOURCE_DATE_EPOCH=$d_epoch && cd "$e" &&
   cmake --preset dos -B build/dos -DDAYNUMBER_TESTS=OFF >/dev/null && cmake --build build/dos --parallel 4 >/dev/null) ||
  failed_release "e (the tarball with SOURCE_DATE_EPOCH=$d_epoch)"
for artefact in "$archive.zip" DAYNUM.ZIP; do
  dates=$(member_dates "$e/build/dos/$artefact" | sort -u | tr '\n' ' ')
  check "e: every member of the tarball's $artefact dated at SOURCE_DATE_EPOCH, $d_date 00:00 UTC (not $dates)" \
    test "$dates" = "$d_date 0000 "
done

"$root/tests/release/check_release.sh" "$work/a/daynumber-tools" || failed=$((failed + 1))
report "reproducible release"
