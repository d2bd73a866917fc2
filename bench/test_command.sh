#!/usr/bin/env bash
# Times the whole test command, scripts/run-tests.sh, as a newcomer runs it: each run in a fresh clone
# of this tree's last commit (so from nothing built; the packages installed before, as they are after
# a first run), RUNS runs in a row, each run's wall, user and system time and its status.
#   bench/test_command.sh [--runs N] [--cpus LIST] [--load] [--owner USER] [PART...]
#     --cpus LIST   on those processors only (taskset -c LIST), the command's nproc
#     --load        with a CPU-bound job on the same processors beside it, as on a busy machine
#     --owner USER  the clone owned by USER, the command run as root in it (else root's, as in CI)
# The clones lie in a folder of the run's own under build/, removed at the end; each run's output and
# its presets' logs are kept in build/test-command-logs/TIME-PID/run-N/ (the bench's start and process,
# so that benches side by side keep theirs apart). The tree's ../shared lies beside the clones too.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=1 cpus='' load='' owner=''
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --load) load=yes; shift ;;
    --owner) owner=$2; shift 2 ;;
    *) break ;;
  esac
done
mkdir -p build
work=$(mktemp -d "$PWD/build/test-command.XXXXXX")
chmod 755 "$work"
# What the tests find beside the tree (the FreeDOS floppy), beside each clone as well.
[ ! -d ../shared ] || ln -s "$(realpath ../shared)" "$work/shared"
busy=
trap '[ -z "$busy" ] || kill "$busy"; rm -rf "$work"' EXIT
pin=()
[ -z "$cpus" ] || pin=(taskset -c "$cpus")
if [ -n "$load" ]; then
  ${pin[@]+"${pin[@]}"} sh -c 'while :; do :; done' &
  busy=$!
fi

echo "scripts/run-tests.sh $*: ${runs} run(s) on $(${pin[@]+"${pin[@]}"} nproc) processor(s)${cpus:+ ($cpus)}${load:+, beside a CPU-bound job}${owner:+, as root in a clone owned by $owner}"
passed=0 started=$(date -u +%Y%m%dT%H%M%S)
for run in $(seq "$runs"); do
  clone=$work/run-$run
  git clone -q "$PWD" "$clone"
  [ -z "$owner" ] || chown -R "$owner:" "$clone"
  TIMEFORMAT="%R %U %S"
  status=0
  logs=$PWD/build/test-command-logs/$started-$$/run-$run
  rm -rf "$logs" && mkdir -p "$logs"
  { time ${pin[@]+"${pin[@]}"} "$clone/scripts/run-tests.sh" "$@" >"$logs/output" 2>&1 || status=$?; } 2>"$work/time"
  cp -r "$clone/build/suite/logs/." "$logs/" 2>/dev/null || true
  read -r wall user system < "$work/time"
  printf 'run %d: %4.0f s wall (%d min %02d s), %5.0f s user, %4.0f s system, status %d\n' "$run" "$wall" \
    "$((${wall%.*} / 60))" "$((${wall%.*} % 60))" "$user" "$system" "$status"
  if [ "$status" -eq 0 ]; then passed=$((passed + 1)); else tail -n 30 "$logs/output"; fi
  rm -rf "$clone"
done
echo "$passed of $runs runs passed"
[ "$passed" -eq "$runs" ]
