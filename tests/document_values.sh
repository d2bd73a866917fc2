#!/usr/bin/env bash
# Checks the values that the documents state against the built programs: every claim of
# tests/document_values.txt stands in its document as a reader sees it, with what the programs print
# where it names a command, and its conditions hold; and no number (a status, a size, a count, a
# limit, a day number, a date) stands in a document outside a claim or an example that the suite runs.
#   document_values.sh SOURCE_DIR PROGRAM_DIR RELEASE_FACTS
set -u
source_dir=$(cd "$1" && pwd)
program_dir=$(cd "$2" && pwd)
. "$(dirname "$0")/checks.sh"
# The version and the archives' name (cmake/version.cmake), for the commands of the claims.
# shellcheck source=/dev/null
. "$3" || { echo "FAILED: no release facts in $3"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"

# A command of the table, in bash, with the programs first on the path, in an empty folder; the
# source tree in $SOURCE, and gnu DATE the day number that GNU date's Gregorian calendar, carried back
# before 1582, gives DATE (days since 1 January 1970, plus 2440588); interrupted PROGRAM ARGS... the
# status that the shell sees when PROGRAM, blocked on a full pipe, gets SIGINT; the release facts in
# $VERSION and $ARCHIVE.
run() {  # COMMAND
  (cd "$work/run" && env -i PATH="$program_dir:/usr/bin:/bin" HOME="$work/run" TZ=UTC LC_ALL=C.UTF-8 \
    SOURCE="$source_dir" VERSION="$version" ARCHIVE="$archive" timeout 10 bash -c 'gnu() { echo $(($(date -u -d "$1" +%s) / 86400 + 2440588)); }
interrupted() {
  local pipe pid
  pipe=$(mktemp -u -p .) && mkfifo "$pipe" && exec 4<>"$pipe" && head -c 65536 /dev/zero >&4 || return
  env --default-signal=INT "$@" >&4 & pid=$!
  sleep 0.5; kill -INT $pid; head -c 65536 <&4 >/dev/null; wait $pid; echo $?
}
'"$1") 2>&1
}

# A text as a reader takes it in: CR gone, every run of blanks, tabs and line ends one blank.
flat() { tr -d '\r' | tr '\t\n' '  ' | tr -s ' '; }

# A document as its reader sees it: a man page as man shows it, any other file as it is.
shown() {  # FILE
  case $1 in
    *.1) LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$source_dir/$1" 2>/dev/null ;;
    *) cat "$source_dir/$1" ;;
  esac
}

# The document less what other checks run: the shell sessions of README.md and the man pages
# (tests/shell_examples.sh), the batch files of EXAMPLES.TXT and what they print (in DOSBox and
# wine's cmd).
unexampled() {
  tr -d '\r' | awk '
    /^  (Batch file for .*|It prints):$/ { batch = 1; next }
    batch && /^    / { next }
    { batch = 0 }
    /^[ \t]*$/ { session = 0; print; next }
    !session && /^ *\$ / { session = 1; match($0, /^ */); indent = substr($0, 1, RLENGTH) }
    session && substr($0, 1, length(indent)) == indent && length($0) > length(indent) { next }
    { session = 0; print }'
}

# Every number that stands as a number, signed or grouped with commas or points (-1073741510,
# 30,944, 2.0): the values a claim must account for. Digits inside a name (x86, KERNEL32, DAYNUM10,
# 64-bit, 8.3) are a name's, and so is a manual section (date(1)).
stated_values() {
  perl -pe 's/[A-Za-z_]+\([0-9]\)//g' | perl -ne 'while (/(?<![A-Za-z0-9_])(?<![A-Za-z0-9_][-.])(-?[0-9]+(?:[.,][0-9]+)*)(?![.,]?[A-Za-z0-9_])(?!-[A-Za-z0-9])/g) {
              print "$1\n" }'
}

documents=(README.md date-to-daynumber/prendiva.1 daynumber-to-date/selkomar.1 doc/EXAMPLES.TXT doc/dos/READ.ME
           doc/windows/README.TXT doc/debian/changelog)
declare -A text rest
for document in "${documents[@]}"; do
  text[$document]=$(shown "$document" | flat)
  rest[$document]=$(shown "$document" | unexampled | flat)
  check "$document has text" test -n "${text[$document]}"
done

# A claim's text with each {COMMAND} replaced by what COMMAND prints.
filled() {  # TEXT
  local text=$1 result='' command
  while [[ $text == *'{'*'}'* ]]; do
    result+=${text%%'{'*}
    text=${text#*'{'}
    command=${text%%'}'*}
    text=${text#*'}'}
    result+=$(run "$command" | flat | sed 's/ $//')
  done
  printf '%s' "$result$text"
}

declare -A unchecked
claim_document='' claim_text=''
while IFS= read -r line; do
  case $line in
    '' | '#'*) ;;
    *' ~ '*) unchecked[${line%% ~ *}]=$(tr ' ' '\n' <<<"${line#* ~ }" | sort -u | tr '\n' ' ') ;;
    '  ? '*)
      condition=${line#'  ? '}
      check "$claim_document: \"$claim_text\": $condition" eval 'run "$condition" >/dev/null' ;;
    *': '*)
      claim_document=${line%%': '*}
      claim_text=$(filled "${line#*': '}")
      if [ -z "${text[$claim_document]+set}" ]; then
        check "$claim_document is one of the documents" false
        continue
      fi
      if [[ ${text[$claim_document]} == *"$claim_text"* ]]; then
        check "$claim_document says \"$claim_text\"" true
      else
        check "$claim_document says \"$claim_text\" (from \"${line#*': '}\")" false
      fi
      rest[$claim_document]=${rest[$claim_document]//"$claim_text"/ # }
      ;;
    *) check "tests/document_values.txt: a claim or a condition: $line" false ;;
  esac
done <"$(dirname "$0")/document_values.txt"

# What no claim covers is exactly the document's list of numbers not yet claimed: a new or changed
# number fails, and so does a listed one the document no longer states.
for document in "${documents[@]}"; do
  unclaimed=$(stated_values <<<"${rest[$document]}" | sort -u | tr '\n' ' ')
  check "$document states no value that no claim checks but those listed (${unchecked[$document]:-none}), not: $unclaimed" \
    test "$unclaimed" = "${unchecked[$document]:-}"
done
report "document values"
