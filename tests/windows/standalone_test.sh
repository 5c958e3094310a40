#!/usr/bin/env bash
# The Windows Standalone under Wine on a private virtual display: its window comes up and draws
# the editor (a screenshot in ARTEFACTS/windows-standalone.png; the footer names the platform),
# and asked to close as Windows asks a program (WM_CLOSE), it quits by itself with exit code 0.
# There is no sound card here (Wine's audio driver is off), so it plays nothing.
#   bash tests/windows/standalone_test.sh Cindervale.exe ARTEFACTS_DIR
set -euo pipefail

exe=$(realpath "$1")
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
wine=(bash "$here/../../tools/windows/wine.sh")
mkdir -p "$artefacts"
artefacts=$(cd "$artefacts" && pwd)
# shellcheck source=../private_display.sh
source "$here/../private_display.sh"
log=$(mktemp "${TMPDIR:-/tmp}/cindervale-xvfb-log.XXXXXX")
pid=
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    stop_private_display
    rm -f "$log"
}
trap cleanup EXIT
start_private_display 1280x900x24 "$log"

fail() {
    echo "standalone test: $*" >&2
    exit 1
}

# Only this program's top-level windows, by title.
window() {
    xdotool search --all --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv=d" "${wine[@]}" "$exe" &
pid=$!
for _ in $(seq 1 240); do
    [ -n "$(window '^Cindervale')" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before showing a window"
    sleep 0.5
done
main=$(window '^Cindervale')
[ -n "$main" ] || fail "no Cindervale window within 120 s"
sleep 5 # the first paint, and the meters' first frames
import -window root "$artefacts/windows-standalone.png"
colours=$(identify -format %k "$artefacts/windows-standalone.png")
echo "window up; screenshot $artefacts/windows-standalone.png ($colours colours)"
[ "$colours" -ge 64 ] || fail "the window did not draw (only $colours colours on screen)"

# taskkill without /F posts WM_CLOSE to every top-level window of the program, the framework's
# hidden message window among them (which the program must not lose); asked again every 10 s in
# case the first request came before the program was ready to take it.
asked=
for _ in $(seq 1 6); do
    asked+="$("${wine[@]}" taskkill /IM Cindervale.exe 2>&1 || echo "(taskkill exit $?)")"$'\n'
    for _ in $(seq 1 20); do
        kill -0 "$pid" 2>/dev/null || break 2
        sleep 0.5
    done
done
if kill -0 "$pid" 2>/dev/null; then
    import -window root "$artefacts/windows-standalone-not-closed.png" || true
    fail "still running 60 s after it was asked to close (screen: windows-standalone-not-closed.png); taskkill said: $asked"
fi
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "quit with exit code $status"
echo "quit cleanly (exit code 0)"
