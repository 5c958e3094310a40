#!/usr/bin/env bash
# Runs a Windows program under Debian's Wine (wine64) the way the tests do: no debug output,
# no offer to install Wine's .NET and HTML engines, and a Wine prefix (its C: drive and
# registry) of the build's own, CINDERVALE_WINEPREFIX or build/windows/wine, so that nothing
# of the user's ~/.wine is seen or changed. The first run makes the prefix (about 10 s).
#   bash tools/windows/wine.sh PROGRAM.exe [ARGS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=${CINDERVALE_WINEPREFIX:-$root/build/windows/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$WINEPREFIX"
exec /usr/lib/wine/wine64 "$@"
