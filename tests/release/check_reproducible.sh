#!/usr/bin/env bash
# Builds the release twice, from two copies of this work tree (uncommitted changes included) in
# different folders, with a different time zone, umask and locale, the second a little later, from
# sources with old dates and (when run as root) as another user, and compares every artefact byte
# for byte; then checks the first release's contents.
#   check_reproducible.sh
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/tests/checks.sh"

# A clone at the same commit (so the same commit time) with the work tree's files laid over it.
copy_tree() {
  git clone -q "$root" "$1" &&
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -C "$1" --no-same-permissions -xf - &&
  (cd "$root" && git ls-files -z --deleted) | (cd "$1" && xargs -0r rm -f)
}

# Runs a command as USER where this runs as root (so that owners cannot leak in), else as itself.
as_user() {
  local user=$1
  shift
  if [ "$(id -u)" -eq 0 ] && [ "$user" != root ]; then runuser -u "$user" -- "$@"; else "$@"; fi
}

# The second copy's sources dated long before the commit, as an unpacked archive may leave them.
# folder                                  TZ                 umask  LC_ALL   sources dated  user
builds=("$work/a/daynumber-tools          UTC                002    C        now            root"
        "$work/second/folder/elsewhere    Pacific/Kiritimati 077    C.UTF-8  1990-01-01     nobody")
chmod 755 "$work"
for build in "${builds[@]}"; do
  read -r folder zone mask locale dated user <<<"$build"
  (umask 022 && mkdir -p "$(dirname "$folder")")
  if ! (umask "$mask" && copy_tree "$folder" &&
        find "$folder" -path "$folder/.git" -prune -o -exec touch -d "$dated" {} + &&
        { [ "$(id -u)" -ne 0 ] || chown -R "$user" "$folder"; } &&
        cd "$folder" && as_user "$user" env TZ="$zone" LC_ALL="$locale" scripts/release.sh >/dev/null); then
    echo "FAILED: the release in $folder (TZ=$zone, umask $mask, LC_ALL=$locale, sources dated $dated, user $user)"
    report "reproducible release"
    exit 1
  fi
done
first=${builds[0]%% *} second=${builds[1]%% *}

listing() { (cd "$1/dist" && LC_ALL=C ls); }
# What an archive holds, member by member, with each member's checksum: where two differ, the lines
# that differ say which member and how.
describe() {
  local unpacked
  unpacked=$(mktemp -d)
  case $1 in
    *.zip|*.ZIP) zipinfo -v "$1" | grep -v "^Archive:"; unzip -qd "$unpacked" "$1" ;;
    *.deb) dpkg-deb -I "$1"; dpkg-deb -c "$1"; ar tv "$1"; dpkg-deb -R "$1" "$unpacked" ;;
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
check "the same artefacts: $(listing "$first" | tr '\n' ' ')" test "$(listing "$first")" = "$(listing "$second")"
for artefact in $(listing "$first"); do
  check "$artefact the same bytes" same_bytes "$first/dist/$artefact" "$second/dist/$artefact"
done
check "SHA256SUMS holds" sh -c "cd '$first/dist' && sha256sum --quiet -c SHA256SUMS"
"$root/tests/release/check_release.sh" "$first" || failed=$((failed + 1))
report "reproducible release"
