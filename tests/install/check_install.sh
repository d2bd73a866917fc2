#!/usr/bin/env bash
# Installs the build into a fresh prefix as users do (cmake --install BUILD --strip) and checks what
# they find there: the programs, stripped; the man pages (rendered without a warning) and the worked
# examples; nothing of the Debian package's own (its lintian override); the man pages' shell example;
# then that the uninstall target takes it all back.
#   check_install.sh BUILD_DIR
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
. "$(dirname "$0")/../checks.sh"
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
for file in bin/prendiva bin/selkomar share/man/man1/prendiva.1.gz share/man/man1/selkomar.1.gz \
            share/doc/daynumber-tools/EXAMPLES.TXT share/doc/daynumber-tools/changelog.gz \
            share/doc/daynumber-tools/copyright; do
  check "$file installed" test -f "$prefix/$file"
done
for program in prendiva selkomar; do
  check "bin/$program stripped" sh -c "! readelf -S '$prefix/bin/$program' | grep -q '\.symtab'"
done
check "no share/lintian: the override is the package's" test ! -e "$prefix/share/lintian"
for page in prendiva selkomar; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  check "man $page renders without a warning${warnings:+: $warnings}" test -z "$warnings"
done
example=$(PATH="$prefix/bin:$PATH" sh -c 'start=$(prendiva 25 1 2009); selkomar $((start + 30))')
check "the shell example prints 20090224, not '$example'" test "$example" = 20090224
cmake --build "$build" --target uninstall >/dev/null
left=$(cd "$prefix" && find . -type f | tr '\n' ' ')
check "uninstall leaves no file${left:+: $left}" test -z "$left"
check "uninstall takes share/doc/daynumber-tools" test ! -e "$prefix/share/doc/daynumber-tools"
report "install"
