#!/usr/bin/env bash
# check_dll_tables.sh OBJDUMP MODULE... [-- LIBRARY...]
# Fails unless each MODULE exports CreateClassOnce alone, under that plain name,
# and every DLL named (modules and libraries) imports only DLLs of the system
# folder (the Wine prefix's, WINEPREFIX), or imgcodec.dll, the family's codec
# library: everything else is linked in.
set -euo pipefail
objdump=$1
system=${WINEPREFIX:?the Wine prefix of scripts/wine_env.sh}/drive_c/windows/system32
[[ -d $system ]] || { echo "no system folder at $system" >&2; exit 1; }
shift
status=0
modules=1
for dll in "$@"; do
  if [[ $dll == -- ]]; then
    modules=0
    continue
  fi
  table=$("$objdump" -p "$dll")
  if ((modules)); then
    exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && NF == 0 { on = 0 } on { print $NF }' \
      <<<"$table")
    if [[ $exports != CreateClassOnce ]]; then
      echo "$dll must export exactly CreateClassOnce, found: ${exports:-nothing}" >&2
      status=1
    fi
  fi
  while read -r name; do
    [[ ${name,,} == imgcodec.dll || -e $system/${name,,} ]] && continue
    echo "$dll imports $name, which is not a system DLL" >&2
    status=1
  done < <(awk '/DLL Name:/ { print $3 }' <<<"$table")
done
exit "$status"
