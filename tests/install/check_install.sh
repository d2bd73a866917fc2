#!/usr/bin/env bash
# Installs the build into a fresh prefix as users do (cmake --install BUILD --strip) and checks what
# they find there: the programs, stripped; the man pages (rendered without a warning) and the worked
# examples; nothing of the Debian package's own (its lintian override); the programs within LIMIT
# bytes each (0 for none); the man pages' shell example, under a cross build's EMULATOR (its words);
# then that the uninstall target takes it all back.
#   check_install.sh BUILD_DIR LIMIT [EMULATOR]
set -u
build=$1 limit=$2 emulator=${3:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
. "$(dirname "$0")/../checks.sh"
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
for file in bin/prendiva bin/selkomar share/man/man1/prendiva.1.gz share/man/man1/selkomar.1.gz \
            share/doc/daynumber-tools/EXAMPLES.TXT share/doc/daynumber-tools/changelog.gz \
            share/doc/daynumber-tools/copyright; do
  check "$file installed" test -f "$prefix/$file"
done
# The largest page the processor's Linux kernels use: a program laid out for it loads on every
# smaller one too (AArch64 kernels have 4, 16 or 64 KiB pages).
largest_page=4096
readelf -h "$prefix/bin/prendiva" | grep -q 'Machine: *AArch64' && largest_page=65536
for program in prendiva selkomar; do
  file=$prefix/bin/$program
  check "bin/$program stripped" sh -c "! readelf -S '$file' | grep -q '\.symtab'"
  size=$(stat -c %s "$file")
  [ "$limit" -eq 0 ] || check "bin/$program is $size bytes, at most $limit" test "$size" -le "$limit"
  # Each loaded segment at an offset in the file that matches its address modulo that page, and on
  # pages of its own, as the kernel maps them.
  layout=$(readelf -lW "$file" | while read -r type offset address _ _ memory _; do
    [ "$type" = LOAD ] || continue
    [ $((offset % largest_page)) -eq $((address % largest_page)) ] || echo "offset $offset at address $address"
    [ -n "${last:-}" ] && [ $((address / largest_page)) -le "$last" ] && echo "address $address on the page before's"
    last=$(((address + memory - 1) / largest_page))
  done)
  check "bin/$program loads on $largest_page-byte pages${layout:+: $layout}" test -z "$layout"
done
check "no share/lintian: the override is the package's" test ! -e "$prefix/share/lintian"
for page in prendiva selkomar; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  check "man $page renders without a warning${warnings:+: $warnings}" test -z "$warnings"
done
path=$prefix/bin
if [ -n "$emulator" ]; then
  path=$prefix/emulated
  mkdir "$path"
  for program in prendiva selkomar; do
    printf '#!/bin/sh\nexec %s %s "$@"\n' "$emulator" "$prefix/bin/$program" > "$path/$program"
    chmod +x "$path/$program"
  done
fi
example=$(PATH="$path:$PATH" sh -c 'start=$(prendiva 25 1 2009); selkomar $((start + 30))')
check "the shell example prints 20090224, not '$example'" test "$example" = 20090224
[ -z "$emulator" ] || rm -r "$path"
cmake --build "$build" --target uninstall >/dev/null
left=$(cd "$prefix" && find . -type f | tr '\n' ' ')
check "uninstall leaves no file${left:+: $left}" test -z "$left"
check "uninstall takes share/doc/daynumber-tools" test ! -e "$prefix/share/doc/daynumber-tools"
report "install"
