#!/bin/sh
# Makes a zip archive whose bytes depend on its members' contents alone: members in name order, each
# dated at the time in EPOCH_FILE (as UTC), mode 755 if the file was executable, else 644 (folders
# 755), with no owners and no file-system times beyond that one date (zip -X). With --dos, the
# members are made as under DOS, DOS attributes only (zip -k, as FreeDOS makes its packages); with
# --tar NAME, the files go as one tar archive NAME, for names that have no 8.3 form: members in name
# order, each at that date, owned by root, with the same modes.
#   make-zip.sh ZIP_PROGRAM ARCHIVE EPOCH_FILE STAGE [--dos] [--tar NAME] NAME=FILE...
set -eu
zip=$1 archive=$2 epoch=$(cat "$3") stage=$4
shift 4
dos= tar=
[ "${1:-}" != --dos ] || { dos=-k; shift; }
[ "${1:-}" != --tar ] || { tar=$2; shift 2; }
case $archive in /*) ;; *) archive=$PWD/$archive ;; esac
rm -rf "$stage" "$archive"
mkdir -p "$stage"
for entry; do
  name=${entry%%=*} file=${entry#*=}
  mkdir -p "$stage/$(dirname "$name")"
  cp "$file" "$stage/$name"
  if [ -x "$file" ]; then chmod 755 "$stage/$name"; else chmod 644 "$stage/$name"; fi
done
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -exec touch -d "@$epoch" {} +
cd "$stage"
if [ -n "$tar" ]; then
  find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | LC_ALL=C tar --no-recursion --format=gnu --owner=0 --group=0 \
    --numeric-owner --mtime="@$epoch" -cf "../$tar" -T -
  find . -mindepth 1 -delete
  mv "../$tar" "$tar" && touch -d "@$epoch" "$tar" && chmod 644 "$tar"
fi
# A folder named without -r is stored as its entry alone; its files follow it in the sorted list.
find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | LC_ALL=C TZ=UTC "$zip" -X $dos -q -9 -@ "$archive"
