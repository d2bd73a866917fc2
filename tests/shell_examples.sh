#!/usr/bin/env bash
# Runs the shell examples that README.md and the man pages show, in dash, bash and zsh, against the
# built programs, and compares what each prints with what the document shows.
#   shell_examples.sh SOURCE_DIR PROGRAM_DIR
#
# An example is a block of lines with no blank line in it whose first line begins with "$ ": in
# README.md a code block indented by four blanks, in a man page an indented block of its EXAMPLES
# section as man shows it (so the escapes are checked too). Each "$ " line is a command; the lines
# after it, up to the next command, are what it prints. One block is one shell session.
#
# A command that ends in "# run on 25 January 2009" shows today's date as that day's: from it on,
# the block's output has today's date and day number written as 20090125 and 2454857.
set -u
source_dir=$1
program_dir=$(cd "$2" && pwd)
. "$(dirname "$0")/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"

# The examples of one text, each into a file of its own, NAME.1 and on; a block's lines lose the
# indentation of its first line.
split_blocks() {  # NAME < text
  awk -v out="$work/blocks/$1" '
    function flush() {
      if (n > 0 && substr(lines[1], 1, 2) == "$ ") {
        file = out "." ++count
        for (i = 1; i <= n; ++i) print lines[i] > file
        close(file)
      }
      n = 0
    }
    /^[ \t]*$/ { flush(); next }
    n == 0 { match($0, /^ */); indent = substr($0, 1, RLENGTH) }
    indent == "" || substr($0, 1, length(indent)) != indent { flush(); next }
    { lines[++n] = substr($0, length(indent) + 1) }
    END { flush() }'
}
mkdir "$work/blocks"
split_blocks README <"$source_dir/README.md"
for page in date-to-daynumber/prendiva.1 daynumber-to-date/selkomar.1; do
  LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$source_dir/$page" 2>/dev/null |
    sed -n '/^EXAMPLES$/,/^[A-Z]/{/^[A-Z]/!p}' | split_blocks "$(basename "$page" .1)"
done
for name in README prendiva selkomar; do
  check "examples found in $name" compgen -G "$work/blocks/$name.*" >/dev/null
done

# Today's date and day number, from GNU date's count of days since 1 January 1970 (2440588); taken
# before and after the runs, so that a run across midnight still matches.
today() {
  local date
  date=$(date +%Y-%m-%d)
  echo "${date//-/} $(($(date -u -d "$date" +%s) / 86400 + 2440588))"
}
read -r today_date today_number < <(today)

# The session that prints the block as a transcript: each command echoed after "$ ", then run.
transcript_script() {  # BLOCK
  local line quoted
  while IFS= read -r line; do
    [ "${line:0:2}" = '$ ' ] || continue
    quoted=${line//\'/\'\\\'\'}
    printf "printf '%%s\\\\n' '%s'\n%s\n" "$quoted" "${line:2}"
  done <"$1"
}

for block in "$work"/blocks/*; do
  transcript_script "$block" >"$work/script"
  for shell in dash bash zsh; do
    if ! command -v "$shell" >/dev/null; then
      check "$shell is installed (apt-get install $shell)" false
      continue
    fi
    (cd "$work/run" && env -i PATH="$program_dir:/usr/bin:/bin" HOME="$work/run" ${TZ+TZ="$TZ"} LC_ALL=C.UTF-8 \
      timeout 10 "$shell" "$work/script") >"$work/actual" 2>&1
    read -r later_date later_number < <(today)
    awk -v dates="$today_date $later_date" -v numbers="$today_number $later_number" '
      /^\$ .*# run on 25 January 2009$/ { today = 1 }
      today && !/^\$ / { n = split(dates, d, " "); split(numbers, k, " ")
                         for (i = 1; i <= n; ++i) { gsub(d[i], "20090125"); gsub(k[i], "2454857") } }
      { print }' "$work/actual" >"$work/shown"
    if cmp -s "$block" "$work/shown"; then
      check "$(basename "$block") in $shell" true
    else
      check "$(basename "$block") in $shell" false
      diff -u --label shown --label printed "$block" "$work/shown"
    fi
  done
done
report "shell examples"
