#!/usr/bin/env bash
# The cost of one whole run of each program beside a minimal static C program that writes one line:
# user-space instructions (callgrind), wall time (hyperfine), and the sizes of every built program.
#   bench/startup.sh [BUILD_DIR]     (default build/default; built first if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
for tool in valgrind hyperfine gcc; do
  command -v "$tool" >/dev/null || { echo "startup.sh needs $tool (apt-get install $tool)" >&2; exit 1; }
done
[ -x "$build/prendiva" ] || { cmake --preset default >/dev/null && cmake --build --preset default >/dev/null; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/minimal.c" <<'C'
#include <unistd.h>
int main(void) { write(1, "2454857\n", 8); return 0; }
C
gcc -O2 -static -o "$work/minimal" "$work/minimal.c"

runs=("$build/prendiva 25 1 2009" "$build/selkomar 2454857 /set" "$build/prendiva /set" "$build/selkomar /?")

instructions() {  # the user-space instructions of one run, output to a file as in a batch job
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}

floor=$(instructions "$work/minimal")
hyperfine -N --warmup 50 --runs 1000 --export-csv "$work/times.csv" "$work/minimal" "${runs[@]}" >/dev/null 2>&1
mean() { awk -F, -v c="$1" '$1 == c { printf "%.1f", $2 * 1e6 }' "$work/times.csv"; }
floorTime=$(mean "$work/minimal")

printf '%-34s %12s %7s %12s %7s\n' run instructions ratio "wall (us)" ratio
printf '%-34s %12s %7s %12s %7s\n' "minimal static C, write(2)" "$floor" 1.00 "$floorTime" 1.00
for run in "${runs[@]}"; do
  # shellcheck disable=SC2086
  count=$(instructions $run)
  time=$(mean "$run")
  printf '%-34s %12s %7s %12s %7s\n' "${run#"$build"/}" "$count" "$(awk -v a="$count" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')" \
    "$time" "$(awk -v a="$time" -v b="$floorTime" 'BEGIN { printf "%.2f", a / b }')"
done

echo
echo "sizes in bytes:"
for file in "$work/minimal" build/default/prendiva build/default/selkomar build/windows/prendiva.exe \
            build/windows/selkomar.exe build/dos/PRENDIVA.COM build/dos/SELKOMAR.COM; do
  [ -f "$file" ] && printf '  %-32s %8s\n' "${file#"$work"/}" "$(stat -c %s "$file")"
done
exit 0
