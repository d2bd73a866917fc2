#!/usr/bin/env bash
# Standard output failing under wine: a full device gives 101, a closed handle the Windows error code.
#   faults.sh PROGRAM_DIR WINEPREFIX
set -u
programs=$1
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
passed=0 failed=0
expect() {  # expect STATUS DESCRIPTION -- the status of the command just run
  local status=$? want=$1
  if [ "$status" -eq "$want" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $2: status $status, expected $want"; fi
}
wine "$programs/prendiva.exe" 25 1 2009 > /dev/full; expect 101 "prendiva on a full device"
wine "$programs/selkomar.exe" /? > /dev/full; expect 101 "selkomar help on a full device"
wine "$programs/prendiva.exe" 25 1 2009 >&-; expect 6 "prendiva on a closed handle"
wine "$programs/selkomar.exe" 2454857 /set >&-; expect 6 "selkomar on a closed handle"
echo "windows faults: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
