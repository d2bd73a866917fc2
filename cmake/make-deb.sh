#!/bin/sh
# Makes the Debian package from the build's install tree (stripped) and the lintian override, its
# documentation over 4 KiB compressed with gzip -9n as Debian policy (12.3) asks, with bytes that depend on the files alone: every file and folder dated at the time in EPOCH_FILE, owned
# by root, modes 755 and 644 whatever the umask, members in name order (dpkg-deb sorts them), xz on
# one thread so that the number of processors cannot change the compressed bytes. PROGRAMS, where
# given, take the place of the build's own in usr/bin, stripped with STRIP: programs built for /usr.
#   make-deb.sh CMAKE BUILD_DIR STAGE CONTROL LINTIAN_OVERRIDES EPOCH_FILE PACKAGE STRIP [PROGRAM...]
set -eu
cmake=$1 build=$2 stage=$3 control=$4 overrides=$5 epoch=$(cat "$6") package=$7 strip=$8
shift 8
rm -rf "$stage" "$package"
mkdir -p "$stage/DEBIAN"
"$cmake" --install "$build" --prefix "$stage/usr" --strip >/dev/null
for program; do
  cp "$program" "$stage/usr/bin/${program##*/}"
  "$strip" "$stage/usr/bin/${program##*/}"
done
find "$stage/usr/share/doc" -type f -size +4k ! -name copyright ! -name '*.gz' -exec gzip -9n {} +
mkdir -p "$stage/usr/share/lintian/overrides"
cp "$overrides" "$stage/usr/share/lintian/overrides/daynumber-tools"
chmod -R u+rwX,go+rX,go-w "$stage"
cd "$stage"
find usr -type f | LC_ALL=C sort | xargs md5sum > DEBIAN/md5sums
# As dpkg-gencontrol counts: each file's size rounded up to KiB, each folder 1 KiB.
size=$(find usr \( -type f -printf '%s\n' \) -o \( -type d -printf '1024\n' \) |
       awk '{ total += int(($1 + 1023) / 1024) } END { print total }')
{ cat "$control"; echo "Installed-Size: $size"; } > DEBIAN/control
chmod 644 DEBIAN/control DEBIAN/md5sums
find . -exec touch -d "@$epoch" {} +
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$stage" "$package" >/dev/null
