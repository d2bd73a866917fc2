#!/usr/bin/env bash
# The programs of this build link as its configure step said (DAYNUMBER_LIBC, empty for a dynamic
# link): static ones load no interpreter and need no shared library; musl's carry no ABI note, which
# glibc's start files put into every program they begin (.note.ABI-tag); glibc's carry it. So a
# cross build that silently links the processor's glibc instead of its musl fails here.
#   check_linked.sh LIBC PROGRAM...
set -u
libc=$1
shift
. "$(dirname "$0")/../checks.sh"
for program; do
  name=${program##*/}
  check "$name is there" test -f "$program" || continue
  headers=$(readelf -lSd "$program" 2>&1)
  if [ -n "$libc" ]; then
    check "$name is static ($libc): no interpreter, no shared library" \
      sh -c '! printf "%s\n" "$1" | grep -qE "Requesting program interpreter|\(NEEDED\)"' - "$headers"
  else
    check "$name is linked dynamically" grep -q '(NEEDED)' <<<"$headers"
  fi
  case $libc in
    musl) check "$name is musl's: no glibc ABI note" sh -c '! printf "%s\n" "$1" | grep -q "[.]note[.]ABI-tag"' - "$headers" ;;
    glibc) check "$name is glibc's: its ABI note" grep -q '[.]note[.]ABI-tag' <<<"$headers" ;;
  esac
done
report "linked as configured"
