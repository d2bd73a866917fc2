#!/usr/bin/env bash
# Makes the wine prefix that the Windows tests share, and waits until wine has finished setting it
# up: a program started while a new prefix is still being made may fail to start at all.
#   prepare_prefix.sh WINEPREFIX
set -u
export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The wine server's folder goes into TMPDIR, the build's own where the suite sets one.
mkdir -p "$(dirname "$WINEPREFIX")" "${TMPDIR:-/tmp}"
wineboot --init >/dev/null 2>&1
wineserver --wait
wine cmd /c exit 0 >/dev/null 2>&1 || { echo "FAILED: wine cannot start cmd in $WINEPREFIX"; exit 1; }
wineserver --wait
echo "wine prefix: 1 passed, 0 failed"
