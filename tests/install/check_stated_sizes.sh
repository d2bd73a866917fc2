#!/usr/bin/env bash
# The sizes that README.md's table of presets states for this preset's programs are theirs: the
# numbers of bytes in the row's programs column (written with a thousands comma), in order, are the
# sizes of PROGRAM..., each stripped with STRIP first where one is given ("-" for none), as the row
# says. Skipped (77) where no row of the table is this preset's or it states no size.
#   check_stated_sizes.sh README PRESET STRIP PROGRAM...
set -u
readme=$1 preset=$2 strip=$3
shift 3
. "$(dirname "$0")/../checks.sh"
# The presets' table row, which states sizes, not the row of the test command's table of needs.
row=$(grep -F "| \`$preset\` |" "$readme" | grep -F ' bytes' | head -n 1)
programs_column=$(awk -F ' [|] ' '{ print $2 }' <<<"$row")
read -r -a stated <<<"$(grep -oE '[0-9]{1,3},[0-9]{3}' <<<"$programs_column" | tr -d , | tr '\n' ' ')"
if [ ${#stated[@]} -eq 0 ]; then echo "README.md states no size for the $preset preset: skipped"; exit 77; fi
check "README.md states a size for each of the $# programs (${stated[*]})" test ${#stated[@]} -eq $#
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i=0
for program; do
  file=$program
  if [ "$strip" != - ]; then file=$work/${program##*/}; "$strip" -o "$file" "$program"; fi
  size=$(stat -c %s "$file")
  check "${program##*/} is ${stated[$i]:-no} bytes as README.md states, not $size" test "$size" = "${stated[$i]:-}"
  i=$((i + 1))
done
report "stated sizes"
