#!/usr/bin/env bash
# The programs on a real console under wine, which `script` provides without a display: Ctrl-C and
# Ctrl-Break while held output waits on a full pipe, with nothing in flight, in the first instructions,
# inside ExitProcess and during the run-time error exit, two Ctrl-C, a second break while the first
# one's pass-on is blocked, randomly timed breaks as the run ends, the usage drawing read back from the screen under three output code pages,
# and into a file under a UTF-8 console.
#   console.sh PROGRAM_DIR DRIVER WORK_DIR WINEPREFIX
# wine 8.0 cannot generate Ctrl-Break (GenerateConsoleCtrlEvent refuses CTRL_BREAK_EVENT); the driver
# starts a thread in the program at CtrlRoutine instead, as Windows does.
set -u
programs=$1 driver=$2 work=$3
export WINEPREFIX=$4 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
cp "$programs/prendiva.exe" "$programs/selkomar.exe" "$driver" .
passed=0 failed=0
check() {  # check DESCRIPTION EXPECTED_FILE ACTUAL_FILE
  if cmp -s "$2" "$3"; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAILED: $1"; echo "expected:"; cat -A "$2"; echo "actual:"; cat -A "$3"; fi
}
# Each case bounded, beside the driver's own bounds: one still running after `limit` seconds (the
# normal run takes a second or two, the sweeps some 20) has hung; it fails at once, saying which case
# it was and what the program's threads were doing, and ends the test: a hang is never run again.
limit=60 longest=0 longest_case=
on_console() {
  script -qec "wine console_driver.exe $*" /dev/null </dev/null >/dev/null &
  local run=$! timer began=$SECONDS
  sleep "$limit" & timer=$!
  wait -n "$run" "$timer"
  if kill -0 "$run" 2>/dev/null; then
    echo "FAILED: hung for $limit s, and ended: console_driver.exe $*"
    echo "the threads of the wine prefix's processes then:"
    "$here/threads.sh" "$WINEPREFIX"
    wineserver -k
    kill "$run" 2>/dev/null
    echo "windows console: $passed passed, $((failed + 1)) failed, the rest not run after the hang"
    exit 1
  fi
  kill "$timer" 2>/dev/null
  wait "$timer" 2>/dev/null
  if [ $((SECONDS - began)) -gt "$longest" ]; then longest=$((SECONDS - began)) longest_case=$*; fi
  wait "$run"
}

# Blocked on a full pipe, then the break: status 255 and the held output whole, once. Two Ctrl-C:
# the second ends the run while the pipe is still full; wine drops the write in flight with the
# process, so nothing of it comes.
runs=("C selkomar.exe /?" "C selkomar.exe 2454857 /set" "C prendiva.exe /?" "C prendiva.exe /x"
  "Break selkomar.exe 2454857 /set" "Break prendiva.exe /?")
for run in "${runs[@]}"; do
  wine ${run#* } > normal.out
  on_console break found.txt $run
  { printf 'blocked 1\nstatus 255\n'; cat normal.out; } > want.txt
  check "Ctrl-${run%% *} while blocked: ${run#* }" want.txt found.txt
done
for run in "selkomar.exe /?" "prendiva.exe /x"; do
  on_console break found.txt twice $run
  printf 'blocked 1\nended 1\nstatus 255\n' > want.txt
  check "two Ctrl-C while blocked: $run" want.txt found.txt
done

# The break with nothing in flight: each program stopped as it asks for today's date, its handler in
# place and nothing written yet, ends with 255 at once and writes nothing.
for run in "C selkomar.exe /set" "C prendiva.exe" "Break selkomar.exe /set"; do
  on_console idle found.txt $run
  printf 'stopped 1\nstatus 255\n' > want.txt
  check "Ctrl-${run%% *} with nothing in flight: ${run#* }" want.txt found.txt
done

# A break in the first instructions: at the program's entry, before its handler is in place, the
# system's own end answers it (wine 8 ends with 0, later wine and Windows with STATUS_CONTROL_C_EXIT),
# never 255; at its first call after the handler, the handler does: 255, nothing written.
for run in "first C prendiva.exe" "first Break selkomar.exe /set" "installed C prendiva.exe" \
  "installed Break selkomar.exe /set"; do
  set -- $run
  on_console "$1" found.txt "${@:2}"
  sed -i 's/^status 3221225786$/status 0/' found.txt
  if [ "$1" = first ]; then printf 'stopped 1\nstatus 0\n'; else printf 'stopped 1\nstatus 255\n'; fi > want.txt
  check "Ctrl-$2 at the $1 instruction: ${*:3}" want.txt found.txt
done

# A Ctrl-C as the program ends: its thread held before the handler while the program, all its output
# written, goes on into ExitProcess; there the program spins with the loader's and the PEB's locks
# while the handler runs, then goes on (exit); or both go on at once, as ExitProcess ends the other
# threads (beside-exit). The program's end under way, the break changes nothing: its own status,
# never a hang, the output once.
for run in "exit prendiva.exe" "exit selkomar.exe /set" "beside-exit prendiva.exe" "beside-exit selkomar.exe /set"; do
  wine ${run#* } > normal.out
  on_console ${run%% *} found.txt C ${run#* }
  { printf 'stopped 1\nstatus 0\n'; cat normal.out; } > want.txt
  check "Ctrl-C as the run ends, ${run%% *}: ${run#* }" want.txt found.txt
done

# A second break while the first one's pass-on is blocked: the program stopped just after its first
# text, held, with the output free and the pipe full; the first break (Ctrl-C or Ctrl-Break) takes the
# output and blocks passing it on; a Ctrl-C a second later ends the run at once with 255. The write
# in flight goes with the process.
for run in "C prendiva.exe" "C selkomar.exe /set" "Break prendiva.exe"; do
  on_console second found.txt $run
  printf 'stopped 1\nstatus 255\n' > want.txt
  check "a second break while the first Ctrl-${run%% *} passes on, blocked: ${run#* }" want.txt found.txt
done

# Randomly timed: one or two Ctrl-C about the end of each run, 100 runs a program here (1,000 by hand):
# none hangs and each ends whole, or with 255 and a prefix, or before the handler with nothing.
limit=300
for run in "prendiva.exe /?" "selkomar.exe /set"; do
  on_console sweep found.txt 100 $run
  printf 'hangs 0\nwrong 0\n' > want.txt
  check "randomly timed breaks as the run ends: $run" want.txt found.txt
done
limit=60

# The break during the run-time error exit: held output to a full pipe that may not wait is a short
# write, and the program, stopped at the write of its error line, keeps that line and its status.
for event in C Break; do
  on_console error found.txt $event prendiva.exe 25 1 2009
  sed -i -E 's/ at [0-9A-F]{4}:[0-9A-F]{4}\./ at XXXX:XXXX./' found.txt
  printf 'stopped 1\nstatus 101\nRuntime error 101 at XXXX:XXXX.\r\n' > want.txt
  check "Ctrl-$event during the run-time error exit" want.txt found.txt
done

# The usage lines on the screen: box characters in their columns on code pages 65001 and 437, the
# code page 437 bytes as that console shows them on 1252.
usage_rows() {  # usage_rows PROGRAM
  if [ "$1" = prendiva ]; then
    printf '\nUsage: PRENDIVA DD MM YYYY [/set] [/?]\n               include @set ─┘      │\n                              Help ─┘\n'
  else
    printf '\nUsage: SELKOMAR JulianDateNumber [/set] [/?]\n                      include @set ─┘     │\n                                    Help ─┘\n'
  fi
  printf '\nInvalid parameter /x\n\n'
}
for program in prendiva selkomar; do
  for codepage in 65001 437 1252; do
    on_console draw found.txt "$codepage" "$program.exe" /x
    { echo "status 0"; usage_rows "$program"; } > want.txt
    [ "$codepage" = 1252 ] && sed -i 's/─/Ä/g; s/┘/Ù/g; s/│/³/g' want.txt
    check "usage drawing of $program on code page $codepage" want.txt found.txt
  done
done

# Into a file under a UTF-8 console: the code page 437 bytes, as without a console.
wine selkomar.exe /x > normal.out
on_console file found.txt 65001 selkomar.exe /x
{ echo "status 0"; cat normal.out; } > want.txt
check "usage drawing of selkomar into a file under code page 65001" want.txt found.txt

echo "windows console: $passed passed, $failed failed; the longest case $longest s: $longest_case"
[ "$failed" -eq 0 ]
