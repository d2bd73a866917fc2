#!/usr/bin/env bash
# Many dates in one run: prendiva --file and selkomar --file beside GNU date -f and dateutils' dconv
# on the same 1,000,000 random dates of the programs' domain, side by side in one hyperfine run; then
# the cost per line of both directions over the whole domain, each of its 3,104,552 day numbers
# through selkomar --file and back through prendiva --file, which must give the numbers again.
#   bench/file_mode.sh [BUILD_DIR]     (default build/default; built first if missing)
# As root it first installs what it needs with apt-get; otherwise it names what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/default}")
. scripts/packages.sh
need_packages hyperfine dateutils python3 cmake
[ -x "$build/prendiva" ] || { cmake --preset default >/dev/null && cmake --build --preset default >/dev/null; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
first=2268933 last=5373484

# The same dates in each tool's form: day numbers, DD MM YYYY, and ISO 8601 for date and dconv. The
# dates come from selkomar, so that those before 15 October 1582 are Julian, as the programs read them.
awk -v first=$first -v last=$last 'BEGIN { srand(20090125); for (i = 0; i < 1000000; i++) print first + int(rand() * (last - first + 1)) }' > numbers
"$build/selkomar" --file=numbers > ymd
awk '{ print substr($0, 7, 2) + 0, substr($0, 5, 2) + 0, substr($0, 1, 4) }' ymd > dates
awk '{ print substr($0, 1, 4) "-" substr($0, 5, 2) "-" substr($0, 7, 2) }' ymd > iso

# date -f as users type it, in the system's zone, and with -u, its quickest; the programs' bar is the
# quicker.
# On one processor where taskset is there, to keep migrations out of the times.
pin=$(command -v taskset >/dev/null && echo "taskset -c 1" || true)
# date fails on Julian leap days that the Gregorian calendar lacks, and dconv on the years it does not
# take: both go on and end with an error status, which hyperfine is told to ignore. dconv runs with -q,
# so that its message for each date it refuses costs it nothing.
# shellcheck disable=SC2086
$pin hyperfine --warmup 1 --runs 9 --ignore-failure --export-json "$work/many.json" \
  -n "prendiva --file (DD MM YYYY to day number)" "$build/prendiva --file=dates" \
  -n "selkomar --file (day number to YYYYMMDD)" "$build/selkomar --file=numbers" \
  -n "date -f (ISO date to seconds)" "date -f iso +%s" \
  -n "date -u -f (ISO date to seconds)" "date -u -f iso +%s" \
  -n "dconv -q (ISO date to YYYYMMDD)" "dateutils.dconv -q -i %Y-%m-%d -f %Y%m%d < iso 2>/dev/null" >/dev/null
converted_by_dconv=$(dateutils.dconv -q -i %Y-%m-%d -f %Y%m%d < iso 2>/dev/null | wc -l || true)
converted_by_date=$(date -u -f iso +%s 2>/dev/null | wc -l || true)

# The whole domain, both ways; the round trip must give every number back.
seq $first $last > all
"$build/selkomar" --file=all > all-ymd
awk '{ print substr($0, 7, 2), substr($0, 5, 2), substr($0, 1, 4) }' all-ymd > all-dates
"$build/prendiva" --file=all-dates > all-back
cmp -s all all-back || { echo "the whole domain does not round-trip" >&2; exit 1; }
# shellcheck disable=SC2086
$pin hyperfine --warmup 1 --runs 10 --export-json "$work/domain.json" \
  -n "selkomar --file, the whole domain" "$build/selkomar --file=all" \
  -n "prendiva --file, the whole domain" "$build/prendiva --file=all-dates" >/dev/null

python3 - "$work/many.json" "$work/domain.json" "$converted_by_date" "$converted_by_dconv" $((last - first + 1)) <<'PY'
import json, sys
many = json.load(open(sys.argv[1]))["results"]
domain = json.load(open(sys.argv[2]))["results"]
by_date, by_dconv, days = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
lines = 1000000
# Medians: on a shared machine a passing load lengthens a few runs, which a mean would carry.
median = {r["command"]: r["median"] for r in many}
date = min(median["date -f (ISO date to seconds)"], median["date -u -f (ISO date to seconds)"])
dconv = median["dconv -q (ISO date to YYYYMMDD)"]
print("1,000,000 random dates of the domain, input from a file, output to /dev/null (median of 9 runs):")
print(f"{'command':46} {'time (ms)':>10} {'lines/s':>12} {'x date':>10} {'x dconv':>8}")
for r in many:
    t = r["median"]
    print(f"{r['command']:46} {t * 1e3:10.1f} {lines / t:12,.0f} {date / t:10.1f} {dconv / t:8.2f}")
print(f"date -f gave {by_date:,} of the 1,000,000 lines, dconv {by_dconv:,}: the others it refused.")
print()
print(f"The whole domain, {days:,} lines each way (median of 10 runs), round trip checked:")
for r in domain:
    print(f"{r['command']:46} {r['median'] * 1e3:10.1f} ms {r['median'] / days * 1e9:8.1f} ns a line")
PY
