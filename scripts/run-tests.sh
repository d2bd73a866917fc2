#!/usr/bin/env bash
# The whole test suite: every preset built and tested, side by side, and the checks of the tree as a
# whole, once: the DOS preset in a table of folders, the C library each POSIX build names, one version
# everywhere, the same release bytes from every build of it.
#   scripts/run-tests.sh [PART...]   a part is a preset, `native` (default clang sanitize fuzz) or
#                                    `tree` (the checks of the whole tree); all of them by default
# As root it first installs what the parts need with apt-get (and adds the dpkg architectures of the
# cross builds' libraries), then builds and tests as the owner of the tree, so that every file in it
# stays theirs. As another user it installs nothing: it names what is missing in one command line,
# runs the parts it can and says which it skipped. Status 0: all passed; 1: something failed; 2:
# everything that ran passed, but parts were skipped. Job counts: DAYNUMBER_JOBS, else nproc.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

# What each part needs, NAME:ARCH for a package of another processor. Every part builds with cmake,
# make and g++; each POSIX preset runs the same shell, package and tracing checks.
common="cmake make g++"
posix="libgtest-dev libbenchmark-dev musl-tools strace man-db groff-base lintian bsdutils dash zsh locales python3 tzdata valgrind"
declare -A needs=(
  [default]="$posix"
  [clang]="$posix clang"
  [sanitize]="$posix clang libclang-rt-14-dev"
  [fuzz]="clang libclang-rt-14-dev"
  # libc6-dev-i386 gives the DOS build its 32-bit headers; gcc-multilib, which would too, cannot be
  # installed beside the cross compilers.
  [dos]="libc6-dev-i386 dosbox libunicorn-dev zip unzip qemu-system-x86 mtools python3"
  [windows]="g++-mingw-w64-x86-64 wine wine64 bsdutils zip unzip"
  # wine32 is an i386 package.
  [windows32]="g++-mingw-w64-i686 wine wine32:i386 bsdutils zip unzip"
  # The Linux cross builds: Debian's cross compiler, musl and GoogleTest of each processor, qemu-user.
  [linux-aarch64]="$posix dpkg-dev qemu-user-static g++-aarch64-linux-gnu musl-dev:arm64 libgtest-dev:arm64"
  [linux-armhf]="$posix dpkg-dev qemu-user-static g++-arm-linux-gnueabihf musl-dev:armhf libgtest-dev:armhf"
  [linux-i686]="$posix dpkg-dev g++-i686-linux-gnu musl-dev:i386 libgtest-dev:i386"
  [linux-s390x]="$posix dpkg-dev qemu-user-static g++-s390x-linux-gnu musl-dev:s390x libgtest-dev:s390x"
  # RISC-V has no musl in Debian 12 and no tests here: its build shows the programs link with glibc alone.
  [linux-riscv64]="g++-riscv64-linux-gnu"
  # The release of every released processor and platform, built four ways, and the DOS preset and
  # the native builds of the tree checks.
  [tree]="musl-tools clang libc6-dev-i386 dpkg-dev g++-mingw-w64-x86-64 g++-mingw-w64-i686 g++-aarch64-linux-gnu
    g++-arm-linux-gnueabihf g++-i686-linux-gnu musl-dev:arm64 musl-dev:armhf musl-dev:i386 zip unzip locales"
)
# Slowest first, so that they start first.
all_parts=(tree dos windows32 windows linux-aarch64 linux-s390x linux-armhf sanitize fuzz default clang linux-i686
  linux-riscv64)

parts=()
for part in "${@:-all}"; do
  case $part in
    all) parts+=("${all_parts[@]}") ;;
    native) parts+=(sanitize fuzz default clang) ;;
    *) [ -n "${needs[$part]+set}" ] || { echo "no part '$part': parts are ${all_parts[*]}, native, all" >&2; exit 64; }
       parts+=("$part") ;;
  esac
done

jobs=${DAYNUMBER_JOBS:-$(nproc)}
# The tests run in lanes side by side, each lane one ctest run at a time of lane_jobs jobs: few lanes
# on few processors, so that no test waits long for its turn and timed steps stay far from their
# bounds.
lanes=$(( jobs / 3 > 0 ? jobs / 3 : 1 ))
lane_jobs=$(( (jobs + lanes - 1) / lanes ))
export suite=build/suite lane_jobs

# The tree checks, as the tests of a ctest folder of their own, FOLDER, side by side in the lane: each
# build in them may take the lane's jobs, though their builds are small and mostly one step at a time.
# They write only in folders of their own outside the tree.
tree_checks() {  # tree_checks FOLDER LOG
  local folder=$1 log=$2 name timeout script tree start=$SECONDS
  rm -rf "$folder" && mkdir -p "$folder" && folder=$(cd "$folder" && pwd)  # the tests run inside it
  # The release facts (the version, the archives' names) of a plain configure, for the checks that
  # name folders and archives after them.
  cmake -S . -B "$folder/facts" -DDAYNUMBER_TESTS=OFF >"$folder/facts.log" 2>&1 ||
    { cat "$folder/facts.log"; echo "FAILED: the tree checks' configure"; return 1; }
  # name               time-out  script                              given the tree  and the facts
  while read -r name timeout script tree facts; do
    echo "add_test($name \"$PWD/$script\"${tree:+ \"$PWD\"}${facts:+ \"$folder/facts/release-facts\"})"
    echo "set_tests_properties($name PROPERTIES TIMEOUT $timeout ENVIRONMENT CMAKE_BUILD_PARALLEL_LEVEL=$lane_jobs)"
  done > "$folder/CTestTestfile.cmake" <<EOF
reproducible_release 2400     tests/release/check_reproducible.sh
one_version          1200     tests/release/check_version.sh      yes
dos_preset_folders   600      tests/release/check_folders.sh      yes  yes
builds_name_contents 600      tests/install/check_builds.sh       yes
EOF
  outcome tree "$log" $start ctest --test-dir "$folder" -j "$lane_jobs" --output-on-failure
}

# Runs a ctest command into LOG and says in a line or two how it went; false where it failed.
outcome() {  # outcome NAME LOG START COMMAND...
  local name=$1 log=$2 start=$3 not_run
  shift 3
  if "$@" >"$log" 2>&1; then
    not_run=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\(Skipped\|Not Run\))$/\1/p' "$log" | tr '\n' ' ')
    echo "tested $name in $((SECONDS - start)) s: $(grep -o '[0-9]* tests failed out of [0-9]*' "$log" || true)${not_run:+; skipped by the tests themselves: $not_run}"
    return 0
  fi
  sed -n '/tests passed, /,$p' "$log"
  echo "FAILED: the tests of $name (its log: $log)"
  return 1
}
export -f outcome

# As root: everything installed first; then the rest as the tree's owner, where that is not root.
if [ "$(id -u)" -eq 0 ]; then
  wanted=()
  for part in "${parts[@]}"; do read -ra words <<<"$common ${needs[$part]}"; wanted+=("${words[@]}"); done
  install_packages "${wanted[@]}"
  owner=$(stat -c %u .) group=$(stat -c %g .)
  if [ "$owner" -ne 0 ]; then
    # Files of root's in the tree (an earlier run as root) would stop the owner's builds.
    give_back() {  # give_back WHOSE: false where there were any
      local count
      count=$(find . -uid 0 -printf . | wc -c)
      [ "$count" -eq 0 ] && return 0
      echo "$count files of root's in the tree, $1, given to its owner, such as $(find . -uid 0 -print -quit)"
      find . -uid 0 -exec chown -h "$owner:$group" {} +
      return 1
    }
    give_back "left by an earlier run" || true
    passwd=$(getent passwd "$owner") || passwd=
    IFS=: read -r user _ _ _ _ home _ <<<"$passwd"
    private_home=
    if [ -z "$passwd" ] || [ ! -d "$home" ] || [ "$(stat -c %u "$home")" != "$owner" ]; then
      private_home=$(mktemp -d) && chown "$owner:$group" "$private_home" && home=$private_home
    fi
    if [ -n "$passwd" ]; then groups=--init-groups; else groups=--clear-groups user=$owner; fi
    # The tree checks need root for all they check (a tmpfs and another user for a release, a private
    # /tmp): they run as root, beside the owner's run where there are lanes to spare, else first.
    others=() tree_status=0 tree_run=
    for part in "${parts[@]}"; do [ "$part" = tree ] || others+=("$part"); done
    if [ ${#others[@]} -ne ${#parts[@]} ]; then
      tree_folder=$(mktemp -d)
      if [ "$lanes" -gt 1 ]; then
        tree_checks "$tree_folder" "$tree_folder/test.log" & tree_run=$!
      else
        tree_checks "$tree_folder" "$tree_folder/test.log" || tree_status=1
      fi
    fi
    status=0
    if [ ${#others[@]} -ne 0 ]; then
      echo "building and testing as the tree's owner, $user (HOME=$home)"
      env -u XDG_RUNTIME_DIR HOME="$home" USER="$user" LOGNAME="$user" \
        setpriv --reuid="$owner" --regid="$group" "$groups" -- "$0" "${others[@]}" || status=$?
    fi
    if [ -n "$tree_run" ]; then wait "$tree_run" || tree_status=1; fi
    # The owner's closing lines sum only their own parts: the tree checks' outcome after them.
    if [ -n "${tree_folder:-}" ]; then
      if [ "$tree_status" -eq 0 ]; then echo "and the tree checks, run as root: passed"; else cat "$tree_folder/test.log"; fi
      rm -rf "$tree_folder"
    fi
    [ -z "$private_home" ] || rm -rf "$private_home"
    give_back "made by this run (FAILED: the suite wrote them)" || status=1
    [ "$tree_status" -eq 0 ] || status=1
    exit "$status"
  fi
fi

# What is missing: as root nothing by now; as a user, the parts that lack something are skipped.
runnable=() skipped=() all_missing=() all_arches=()
for part in "${parts[@]}"; do
  read -ra words <<<"$common ${needs[$part]}"
  mapfile -t missing < <(missing_packages "${words[@]}")
  if [ ${#missing[@]} -eq 0 ]; then runnable+=("$part"); continue; fi
  skipped+=("$part (${missing[*]})")
  all_missing+=("${missing[@]}")
  for package in "${missing[@]}"; do [[ $package != *:* ]] || all_arches+=("${package##*:}"); done
done
if [ ${#all_missing[@]} -ne 0 ]; then
  mapfile -t all_missing < <(printf '%s\n' "${all_missing[@]}" | sort -u)
  # shellcheck disable=SC2046  # one word a line
  mapfile -t arches < <(missing_architectures $(printf '%s\n' ${all_arches[@]+"${all_arches[@]}"} | sort -u))
  line=
  for arch in ${arches[@]+"${arches[@]}"}; do line+="sudo dpkg --add-architecture $arch && "; done
  [ ${#arches[@]} -eq 0 ] || line+="sudo apt-get update && "
  echo "missing packages; this installs them:"
  echo "  ${line}sudo apt-get install ${all_missing[*]}"
  echo "skipped for now: ${skipped[*]}"
fi

rm -rf "$suite" && mkdir -p "$suite/logs"
presets=() tree_run='' tree_status=0 queue=() with_tree=''
for part in ${runnable[@]+"${runnable[@]}"}; do
  if [ "$part" != tree ]; then presets+=("$part"); continue; fi
  with_tree=yes
  # Beside everything from the start where there are lanes to spare, else first in the one lane.
  if [ "$lanes" -gt 1 ]; then tree_checks "$suite/tree" "$suite/logs/tree.test.log" & tree_run=$!; else queue+=(tree); fi
done

# Configured and built side by side, in one pool of jobs.
start=$SECONDS
env -u CMAKE_BUILD_PARALLEL_LEVEL make -k -j "$jobs" -f scripts/suite.mk PRESETS="${presets[*]}" LOGS="$PWD/$suite/logs" || true
echo "built in $((SECONDS - start)) s"

# Then their tests, the slowest first, each preset's ctest output in a log of its own.
failed=()
for preset in ${presets[@]+"${presets[@]}"}; do
  if [ ! -e "$suite/logs/$preset.built" ]; then failed+=("the build of $preset"); continue; fi
  [ "$preset" = linux-riscv64 ] || queue+=("$preset")
done
test_one() {  # test_one PRESET
  if [ "$1" = tree ]; then tree_checks "$suite/tree" "$suite/logs/tree.test.log" || touch "$suite/logs/tree.failed"; return; fi
  outcome "$1" "$suite/logs/$1.test.log" "$SECONDS" ctest --preset "$1" -j "$lane_jobs" || touch "$suite/logs/$1.failed"
}
export -f test_one tree_checks
start=$SECONDS
printf '%s\n' ${queue[@]+"${queue[@]}"} | xargs -r -P "$lanes" -I{} bash -c 'test_one "$1"' - {}
echo "tested in $((SECONDS - start)) s, in $lanes lane(s) of $lane_jobs jobs"
for preset in ${queue[@]+"${queue[@]}"}; do
  [ ! -e "$suite/logs/$preset.failed" ] || failed+=("the tests of $preset")
done
if [ -n "$tree_run" ]; then wait "$tree_run" || tree_status=1; fi
[ "$tree_status" -eq 0 ] || failed+=("the tests of tree")

# One closing line over every ctest run of this one, as a test runner closes.
counts=$(cat "$suite"/logs/*.test.log 2>/dev/null | sed -n 's/.* \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' |
  awk '{ failed += $1; all += $2 } END { print all - failed " passed, " failed + 0 " failed" }')
echo
echo "tests: $counts"
if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: ${failed[*]}"
  echo "a preset again alone: cmake --build --preset P -j $jobs && ctest --preset P -j $jobs; a tree check: its script"
  exit 1
fi
if [ ${#skipped[@]} -ne 0 ]; then
  echo "all that ran passed; skipped for want of packages: ${skipped[*]}"
  exit 2
fi
echo "all passed: ${presets[*]}${with_tree:+ and the tree checks}"
