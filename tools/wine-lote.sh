#!/usr/bin/env bash
# Runs the Windows build of the batch command (build-windows/simensayo-lote.exe,
# or $SIMENSAYO_EXE) under wine64 as if it were simensayo-lote: the same
# words, with an absolute Linux path turned into its name on wine's Z: drive,
# and the same exit status. For the checks of tools/check_windows.sh.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
exe=${SIMENSAYO_EXE:-$here/build-windows/simensayo-lote.exe}
wine=${WINE64:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
export WINEDEBUG=${WINEDEBUG:--all} WINEPREFIX=${WINEPREFIX:-$here/build-windows/wineprefix}
words=()
for w in "$@"; do
  case $w in
    /*) w="Z:${w//\//\\}" ;;
    --*=/*) w="${w%%=*}=Z:$(printf '%s' "${w#*=}" | tr / '\\')" ;;
  esac
  words+=("$w")
done
# The words reach the program as UTF-8 under a UTF-8 locale (its regional
# settings are the wine prefix's: tools/check_windows.sh sets them).
exec env LC_ALL=C.UTF-8 "$wine" "$exe" "${words[@]}"
