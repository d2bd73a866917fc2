#!/usr/bin/env bash
# The user-space instruction counts that README.md's start-up table states for the programs' runs
# are this build's, counted as bench/startup.sh counts them (callgrind, ./NAME from one folder, an
# empty environment, output to a file), where they repeat exactly. Only for the static musl x86-64
# build that the table measures, and only the runs that read no time zone: prendiva /set reads the
# machine's /etc/localtime. Skipped (77) without valgrind or for another build.
#   check_stated_counts.sh README PROGRAM_DIR
set -u -f  # no globbing: /? is a run's word
readme=$1 programs=$2
. "$(dirname "$0")/../checks.sh"
command -v valgrind >/dev/null || { echo "no valgrind: skipped"; exit 77; }
headers=$(readelf -hlSd "$programs/prendiva" 2>&1)
if ! grep -q 'X86-64' <<<"$headers" || grep -qE 'interpreter|NEEDED|ABI-tag' <<<"$headers"; then
  echo "not the static musl x86-64 build the table measures: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$programs/prendiva" "$programs/selkomar" "$work/"
# | `prendiva 25 1 2009` | 2,663 | 153 µs | 1.12 |
rows=$(sed -n 's/^| `\(prendiva [^`]*\|selkomar [^`]*\)` | \([0-9,]*\) |.*/\1|\2/p' "$readme" | grep -v '^prendiva /set|')
check "README.md's start-up table has rows for the programs" test -n "$rows"
while IFS='|' read -r run stated; do
  # shellcheck disable=SC2086  # the run's words
  counted=$(cd "$work" && env -i "$(command -v valgrind)" --tool=callgrind --callgrind-out-file=/dev/null ./$run 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p')
  check "$run: ${stated} instructions as README.md states, not $counted" test "$counted" = "${stated//,/}"
done <<<"$rows"
report "stated counts"
