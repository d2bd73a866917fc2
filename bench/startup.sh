#!/usr/bin/env bash
# The cost of one whole run of each program beside two programs that write one line: one with no C
# library at all (its two system calls and nothing else, the floor) and a minimal static glibc one;
# user-space instructions (callgrind), wall time (hyperfine), and the sizes of every built program.
#   bench/startup.sh [BUILD_DIR]     (default build/default; built first if missing)
# As root it first installs what it needs with apt-get; otherwise it names what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/default}
. scripts/packages.sh
need_packages valgrind hyperfine gcc cmake
[ -x "$build/prendiva" ] || { cmake --preset default >/dev/null && cmake --build --preset default >/dev/null; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/minimal.c" <<'C'
#include <unistd.h>
int main(void) { write(1, "2454857\n", 8); return 0; }
C
gcc -O2 -static -o "$work/minimal" "$work/minimal.c"
cat > "$work/bare.c" <<'C'
void _start(void) {
  static const char line[] = "2454857\n";
  long result;
  __asm__ volatile("syscall" : "=a"(result) : "a"(1L), "D"(1L), "S"(line), "d"(8L) : "rcx", "r11", "memory");
  __asm__ volatile("syscall" : : "a"(60L), "D"(0L) : "rcx", "r11");
  __builtin_unreachable();
}
C
gcc -O2 -static -nostdlib -fno-stack-protector -o "$work/bare" "$work/bare.c"

# Every program runs from one folder as ./NAME with an empty environment: the start-up reads the
# environment and the program's path, so their size would change the counts and the times.
cp "$build/prendiva" "$build/selkomar" "$work"
runs=("./prendiva 25 1 2009" "./selkomar 2454857 /set" "./prendiva /set" "./selkomar /?")
cd "$work"
clean=(env -i)

instructions() {  # the user-space instructions of one run, output to a file as in a batch job
  "${clean[@]}" "$(command -v valgrind)" --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}

floor=$(instructions ./bare)
# On one processor where taskset is there, to keep migrations out of the times.
pin=$(command -v taskset >/dev/null && echo "$(command -v taskset) -c 1" || true)
# Three rounds of every program in turn, so that a passing load on a shared machine weighs on all
# of them; each program's time is the middle one of its three medians.
for round in 1 2 3; do
  # shellcheck disable=SC2086
  "${clean[@]}" $pin "$(command -v hyperfine)" -N --warmup 50 --runs 500 --export-csv "$work/times$round.csv" \
    ./bare ./minimal "${runs[@]}" >/dev/null 2>&1
done
median() {
  awk -F, -v c="$1" '$1 == c { print $4 * 1e6 }' "$work"/times[123].csv | sort -n | sed -n 2p | xargs printf '%.1f'
}
floorTime=$(median ./bare)

printf '%-34s %12s %12s %7s\n' run instructions "wall (us)" ratio
printf '%-34s %12s %12s %7s\n' "no C library, write and exit" "$floor" "$floorTime" 1.00
for run in ./minimal "${runs[@]}"; do
  # shellcheck disable=SC2086
  count=$(instructions $run)
  time=$(median "$run")
  name=${run#./}
  [ "$run" = ./minimal ] && name="static glibc C, write(2)"
  printf '%-34s %12s %12s %7s\n' "$name" "$count" "$time" "$(awk -v a="$time" -v b="$floorTime" 'BEGIN { printf "%.2f", a / b }')"
done

# Today's date in a zone, as a batch job's environment has it: 50 variables, TZ among them. The zone
# costs at most 8,000 instructions in all (TZ=Europe/Berlin): the script ends with status 1 above it.
echo
zoneVariables=()
for i in $(seq 1 49); do zoneVariables+=("VARIABLE_$i=value of variable $i"); done
over=0
printf '%-50s %12s\n' "prendiva, 50 environment variables" instructions
for zone in Europe/Berlin right/Europe/Berlin UTC0 "(unset: /etc/localtime)"; do
  if [ "${zone#(}" = "$zone" ]; then setting=("TZ=$zone"); else setting=("TZ_UNSET=1"); fi
  count=$(clean=(env -i "${zoneVariables[@]}" "${setting[@]}"); instructions ./prendiva)
  printf '%-50s %12s\n' "  TZ=$zone" "$count"
  if [ "$zone" = Europe/Berlin ] && [ "$count" -gt 8000 ]; then over=1; fi
done

echo
echo "sizes in bytes (the native programs also stripped, as installed from the package):"
for file in bare minimal prendiva selkomar; do
  strip -o "$work/stripped" "$file"
  printf '  %-32s %8s %8s\n' "$file" "$(stat -c %s "$file")" "$(stat -c %s "$work/stripped")"
done
cd "$root"
for file in build/windows/prendiva.exe build/windows/selkomar.exe build/dos/PRENDIVA.COM build/dos/SELKOMAR.COM; do
  [ -f "$file" ] && printf '  %-32s %8s\n' "$file" "$(stat -c %s "$file")"
done
[ "$over" = 0 ] || { echo "prendiva with TZ=Europe/Berlin is over 8,000 instructions" >&2; exit 1; }
exit 0
