#!/usr/bin/env bash
# Checks that the layers point one way: each folder's files include only the project headers its
# layer may (programs -> frame -> platform services; the platform calls back through frame/entry.h
# alone), and the shared code no system header beyond the freestanding ones.
#   layers.sh SOURCE_DIR
set -u
. "$(dirname "$0")/checks.sh"
cd "$1" || exit 1

# The project headers a folder's files may include, as shell patterns; a program's own folder too.
may_include() {
  case $1 in
    base) echo 'base/*' ;;
    calendar) echo 'base/* calendar/*' ;;
    frame) echo 'base/* frame/* platform/platform.h platform/input.h' ;;
    platform) echo 'base/* platform/* frame/entry.h' ;;
    date-to-daynumber | daynumber-to-date) echo "base/* calendar/* frame/* $1/*" ;;
    *) return 1 ;;
  esac
}
is_layer() { may_include "$1" >/dev/null; }
# What the shared code may take from the compiler without a C library behind it.
freestanding='stddef.h stdint.h limits.h'

# Prints each include of FILE that its folder's layer does not allow; true when there is none.
layer_holds() {
  local file=$1 folder=${1%%/*} allowed header pattern ok status=0
  allowed=$(may_include "$folder")
  while read -r header; do
    ok=false
    case $header in
      \"*)
        header=${header//\"/}
        for pattern in $allowed; do
          # shellcheck disable=SC2254
          case $header in $pattern) ok=true ;; esac
        done ;;
      \<*)
        header=${header#<} header=${header%>}
        [ "$folder" = platform ] && ok=true
        for pattern in $freestanding; do [ "$header" = "$pattern" ] && ok=true; done ;;
    esac
    $ok || { echo "  $file includes $header"; status=1; }
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\([<"][^>"]*[>"]\).*/\1/p' "$file")
  return $status
}

for folder in */; do
  folder=${folder%/}
  case $folder in tests | bench | build* | cmake | doc | scripts) continue ;; esac
  files=$(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.S' \) | sort)
  [ -n "$files" ] || continue
  if ! is_layer "$folder"; then
    check "$folder/ is one of the layers this check knows" false
    continue
  fi
  for file in $files; do
    check "$file includes only what its layer may" layer_holds "$file"
  done
done
report "layers"
