#!/usr/bin/env bash
# The 4 KiB held-output buffer is uninitialised data: no .exe stores it as initialised .data.
#   buffer_not_stored.sh EXE...
set -u
for exe in "$@"; do
  size=$(x86_64-w64-mingw32-objdump -h "$exe" | awk '$2 == ".data" { print $3 }')
  if [ $((16#${size:-0})) -ge 4096 ]; then
    echo "FAILED: $exe has $((16#$size)) bytes of initialised data"
    exit 1
  fi
done
echo "buffer not stored: $# passed, 0 failed"
