#!/usr/bin/env bash
# What the .exe files need of Windows, from their import tables: KERNEL32.DLL alone, and functions
# whose first versions Microsoft documents (below); README.TXT names the latest of those.
#   imports.sh README EXE...
set -u
. "$(dirname "$0")/../checks.sh"
readme=$1
shift

# Microsoft's "Minimum supported client" and "server" of each function imported, from its page
# (learn.microsoft.com, Requirements).
# function              client  server
documented=(
  "CloseHandle            2000    2000"
  "CreateThread           XP      2003"
  "ExitProcess            XP      2003"
  "GetCommandLineA        XP      2003"
  "GetConsoleOutputCP     2000    2000"
  "GetCurrentProcess      XP      2003"
  "GetFileType            XP      2003"
  "GetLastError           XP      2003"
  "GetLocalTime           2000    2000"
  "GetStdHandle           2000    2000"
  "SetConsoleCtrlHandler  2000    2000"
  "Sleep                  XP      2003"
  "TerminateProcess       XP      2003"
  "WriteFile              XP      2003"
)
clients=(2000 XP Vista 7 8 10) servers=(2000 2003 2008 2012 2016)
rank() {  # rank VERSION LIST... -- the version's place in the list, oldest first; nothing if not there
  local version=$1 place=0
  shift
  for known; do [ "$known" = "$version" ] && { echo "$place"; return; }; place=$((place + 1)); done
}

# The DLL names, then the functions, of one .exe's import table.
dlls() { x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ { print $3 }'; }
functions() {
  x86_64-w64-mingw32-objdump -p "$1" | sed -n '/DLL Name:/,/^$/p' | awk 'NF >= 2 && $1 ~ /^[0-9a-f]+$/ { print $NF }'
}

latest_client=0 latest_server=0
for exe in "$@"; do
  name=$(basename "$exe")
  check "$name imports from KERNEL32.dll alone ($(dlls "$exe" | tr '\n' ' '))" test "$(dlls "$exe")" = KERNEL32.dll
  imported=$(functions "$exe")
  check "$name imports functions" test -n "$imported"
  for function in $imported; do
    row=$(printf '%s\n' "${documented[@]}" | awk -v f="$function" '$1 == f')
    check "$name's import $function has its first Windows versions in the table" test -n "$row"
    [ -n "$row" ] || continue
    read -r _ client server <<<"$row"
    client=$(rank "$client" "${clients[@]}") server=$(rank "$server" "${servers[@]}")
    check "$function's versions in the table are among those known" test -n "$client" -a -n "$server"
    [ -n "$client" ] && [ -n "$server" ] || continue
    [ "$client" -gt "$latest_client" ] && latest_client=$client
    [ "$server" -gt "$latest_server" ] && latest_server=$server
  done
done

needs="need Windows ${clients[$latest_client]} or Windows Server ${servers[$latest_server]} or later"
check "README.TXT says they $needs" grep -qF "$needs" <(tr -d '\r' <"$readme" | tr '\n' ' ')
report "windows imports"
