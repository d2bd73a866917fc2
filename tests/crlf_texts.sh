#!/usr/bin/env bash
# Checks that every line of the texts shipped for DOS and Windows ends in CR LF, the last one too:
# DOS's TYPE takes a lone LF as a line feed alone, so the next line starts where this one ended.
#   crlf_texts.sh FILE...
set -u
. "$(dirname "$0")/checks.sh"
for file; do
  check "$file is there" test -s "$file" || continue
  check "$file: every line ends in CR LF, with no CR elsewhere" sh -c '! LC_ALL=C grep -qv "^[^$(printf "\r")]*$(printf "\r")\$" "$1"' - "$file"
  check "$file: the last line has its line end" test "$(tail -c 1 "$file" | od -An -tx1 | tr -d ' ')" = 0a
done
report "CR LF texts"
