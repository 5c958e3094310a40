#!/usr/bin/env bash
# The Standalone program with JACK chosen in its settings and no JACK server running: it must
# neither hang nor crash nor start a server. Its window opens with a notice saying so and
# offering ALSA; "Use ALSA" takes the program off JACK and the notice goes.
# Usage: jack_missing.sh <standalone-binary> <artefact dir>
# Needs xvfb, jackd2 (jack_lsp), x11-utils, xdotool, imagemagick and python3 (tools/deps.sh).
set -euo pipefail

app=$(realpath "${1:?standalone binary}")
out=${2:?artefact directory}
here=$(cd "$(dirname "$0")" && pwd)

test_name=nojack
# shellcheck source=session.sh
source "$here/session.sh"
require_tools Xvfb jack_lsp xwininfo xdotool import convert python3
[ -x "$app" ] || fail "no Standalone program at $app"

cat >"$settings_file" <<'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
</PROPERTIES>
SETTINGS
start_display
# No server by this session's name may exist.
if jack_lsp >/dev/null 2>&1; then fail "a JACK server named $JACK_DEFAULT_SERVER is running"; fi

"$app" </dev/null >"$work/standalone.log" 2>&1 &
standalone=$!
pids+=("$standalone")
wait_for 30 window_shown || fail "no window named Cindervale within 30 s"

strip() {
    import -window root "$work/shot.png" && convert "$work/shot.png" "$work/shot.ppm" &&
        python3 "$here/notice_strip.py" "$work/shot.ppm"
}
no_strip() { ! strip >/dev/null; }
wait_for 20 strip >"$work/strip" || fail "the window shows no notice about JACK"
cp "$work/shot.png" "$out/standalone-no-jack.png"
read -r left top right bottom <"$work/strip"
echo "notice shown at $left,$top-$right,$bottom"
if jack_lsp >/dev/null 2>&1; then fail "the program started a JACK server"; fi

# "Use ALSA" sits left of "Audio Settings..." (130 px) and "Close" (60 px), 6 px apart.
xdotool mousemove --sync $((right - 6 - 60 - 6 - 130 - 6 - 45)) $(((top + bottom) / 2)) click 1
wait_for 20 no_strip || fail "the notice stayed after Use ALSA"
running "$standalone" || fail "the program exited"
wait_for 10 window_shown || fail "the window went away"
echo "PASS: notice shown with no JACK server, gone after Use ALSA; $out/standalone-no-jack.png"
