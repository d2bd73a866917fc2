#!/usr/bin/env bash
# What each thread of a wine prefix's processes is doing, for a test that found one standing still:
# each process's command line, then each thread's name, state, the kernel function it waits in, its
# system call and where in which module it stands (from /proc: no debugger, nothing changed).
#   threads.sh WINEPREFIX
set -u
prefix=$1
# The module and offset of an address, from the process's map.
place() {  # place PID ADDRESS
  local start end range offset path
  while read -r range _ offset _ _ path; do
    start=$((16#${range%-*})) end=$((16#${range#*-}))
    if (( $2 >= start && $2 < end )); then
      printf '%s+0x%x' "${path:-[anonymous]}" $(( $2 - start + 16#$offset ))
      return
    fi
  done < "/proc/$1/maps"
  printf 'unmapped 0x%x' "$2"
}
for process in /proc/[0-9]*; do
  grep -qzx "WINEPREFIX=$prefix" "$process/environ" 2>/dev/null || continue
  pid=${process#/proc/}
  [ "$pid" != $$ ] || continue
  command=$(tr '\0' ' ' < "$process/cmdline" 2>/dev/null)
  echo "process $pid: $command"
  # Wine's own services wait for work: named, their threads left out.
  # shellcheck disable=SC1003  # backslashes, not an escaped quote
  [[ $command != 'C:\windows\system32\'* ]] || [[ $command == *conhost.exe* ]] || continue
  for task in "$process"/task/*; do
    read -r stat < "$task/stat" 2>/dev/null || continue
    state=${stat##*) } state=${state%% *}
    read -ra call < "$task/syscall" 2>/dev/null || call=()
    at=
    if [ ${#call[@]} -ge 3 ] && [ "${call[0]}" != running ]; then
      at=", system call ${call[0]} at $(place "$pid" $((call[${#call[@]} - 1])))"
    fi
    printf '  thread %s (%s): state %s, waiting in %s%s\n' "${task##*/}" "$(cat "$task/comm" 2>/dev/null)" "$state" \
      "$(cat "$task/wchan" 2>/dev/null || echo '?')" "$at"
  done
done
