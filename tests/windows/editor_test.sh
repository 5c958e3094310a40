#!/usr/bin/env bash
# The VST3's editor under Wine on a private virtual display, opened by the Windows host test
# program (its EditorOnScreen tests: drawn completely, the footer naming the platform, meters
# following the audio, ten reopenings while audio runs); the screenshots go to ARTEFACTS.
# A Wine prefix of its own (CINDERVALE_WINEPREFIX, else build/windows/wine-editor): programs
# sharing a prefix share one Wine server, whose desktop is that of the first program started.
#   bash tests/windows/editor_test.sh host_tests.exe ARTEFACTS_DIR
set -euo pipefail

exe=$(realpath "$1")
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export CINDERVALE_WINEPREFIX=${CINDERVALE_WINEPREFIX:-$root/build/windows/wine-editor}
mkdir -p "$artefacts"
artefacts=$(cd "$artefacts" && pwd)
# shellcheck source=../private_display.sh
source "$here/../private_display.sh"
log=$(mktemp "${TMPDIR:-/tmp}/cindervale-xvfb-log.XXXXXX")
cleanup() {
    # Every Wine process of the prefix ended, and its server gone, before its display goes.
    WINEPREFIX=$CINDERVALE_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
    WINEPREFIX=$CINDERVALE_WINEPREFIX /usr/lib/wine/wineserver -w 2>/dev/null || true
    stop_private_display
    rm -f "$log"
}
trap cleanup EXIT
start_private_display 1280x900x24 "$log"

# Wine shows the build machine's root as drive Z:.
CINDERVALE_ARTEFACTS="Z:$artefacts" WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv=d" \
    bash "$root/tools/windows/wine.sh" "$exe" --gtest_filter='EditorOnScreen.*'
