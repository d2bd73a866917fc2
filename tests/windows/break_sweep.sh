#!/usr/bin/env bash
# Ctrl-C and Ctrl-Break at random moments of the run's last part and its end, as a user presses them
# while a program ends: `prendiva`, `prendiva /?` and `selkomar /set`, each to a fresh screen buffer
# of a console and into a file. Every run ends, within a time-out far above its time: whole with the
# program's status, or with 255 and a prefix of its output, nothing twice. The cases run in parallel,
# each worker with a wine prefix (and so a wine server) of its own, each on a console of `script`.
#   break_sweep.sh PROGRAM_DIR DRIVER WORK_DIR WINEPREFIX RUNS_PER_CASE
set -u
programs=$(realpath "$1") driver=$(realpath "$2") work=$3 prefix=$(realpath "$4") runs=$5
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$work" && mkdir -p "$work" || exit 1
cases=()
for event in C Break; do
  for target in console file; do
    for command in "prendiva.exe" "prendiva.exe /?" "selkomar.exe /set"; do cases+=("$event $target $command"); done
  done
done
cpus=$(nproc)
jobs=$((cpus < 4 ? cpus : 4))

# What every thread of the worker's programs, driver and wine server is doing, as Linux sees it: for
# a driver that itself stands still, where wine cannot say.
linux_threads() {  # linux_threads WINEPREFIX
  local process task
  for process in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null < "$process/environ" | grep -qx "WINEPREFIX=$1" || continue
    grep -qE 'prendiva|selkomar|console_driver|wineserver' 2>/dev/null < "$process/cmdline" || continue
    for task in "$process"/task/*; do
      printf '  %s %s: %s, in %s, system call %s\n' "${process#/proc/}/${task##*/}" "$(cat "$task/comm" 2>/dev/null)" \
        "$(awk '{print $3}' "$task/stat" 2>/dev/null)" "$(cat "$task/wchan" 2>/dev/null)" \
        "$(cut -d' ' -f1 "$task/syscall" 2>/dev/null)"
    done
  done
}

worker() {  # worker N: the cases N, N + jobs, ...
  local dir=$work/worker$1 i
  mkdir -p "$dir" && cd "$dir" || return 1
  # Hard links: the prefix's files are read, and wine replaces what it changes (its registry) with a
  # new file, so that the shared prefix stays as it is.
  cp -al "$prefix" prefix || return 1
  export WINEPREFIX=$dir/prefix
  cp "$programs/prendiva.exe" "$programs/selkomar.exe" "$driver" .
  for ((i = $1; i < ${#cases[@]}; i += jobs)); do
    set -- ${cases[i]}
    # The driver bounds each run; this bounds the driver, were it to stand still itself.
    timeout -k 5 600 script -qec "wine console_driver.exe ending found$i.txt $runs,$1,$2 ${*:3}" /dev/null \
      </dev/null >/dev/null 2>&1
    local status=$?
    if [ "$status" -ne 0 ]; then
      { echo "the driver ended with $status, its wine processes:"; linux_threads "$WINEPREFIX"; } >> "found$i.txt"
    fi
    # A run that stood still may leave the wine server unfit for the next case: a new one for it.
    if [ "$status" -ne 0 ] || ! grep -qx 'hangs 0' "found$i.txt"; then
      wineserver -k 2>/dev/null
      wineserver -w 2>/dev/null
    fi
  done
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
}

for ((w = 0; w < jobs; ++w)); do worker "$w" & done
wait

passed=0 failed=0
for ((i = 0; i < ${#cases[@]}; ++i)); do
  found=$(cat "$work"/worker*/found"$i".txt 2>/dev/null)
  # 'hangs 0' and 'wrong 0', nothing else wrong; the counts of the runs after them.
  if grep -qx 'hangs 0' <<< "$found" && grep -qx 'wrong 0' <<< "$found"; then
    passed=$((passed + 1))
    echo "Ctrl-${cases[i]}: $(tail -n 1 <<< "$found")"
  else
    failed=$((failed + 1))
    echo "FAILED: Ctrl-${cases[i]}"
    echo "${found:-the driver left no findings}"
  fi
done
echo "windows breaks as the run ends: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
