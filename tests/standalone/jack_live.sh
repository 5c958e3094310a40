#!/usr/bin/env bash
# The Standalone program played live through JACK: started on a private virtual display and a
# private JACK server with the dummy driver, its audio settings (a settings file in a private
# home) choosing JACK with the input unmuted and a tempo of its own. A metronome clicks into
# its input and a recorder takes the click and the program's output side by side; the check
# (jack_live_check.py) finds the delay's echo half a beat after each click at the tempo set,
# and the output as the renderer gives it for the same input and settings.
# Usage: jack_live.sh <standalone-binary> <cindervale-render> <artefact dir>
# Needs xvfb, jackd2 (jackd, jack_metro, jack_rec, jack_connect, jack_lsp, jack_wait),
# x11-utils, xdotool, imagemagick and python3 (tools/deps.sh).
set -euo pipefail

app=$(realpath "${1:?standalone binary}")
render=$(realpath "${2:?cindervale-render}")
out=${3:?artefact directory}
here=$(cd "$(dirname "$0")" && pwd)

# The player's tempo, and the metronome's: a click every two seconds leaves room for the
# echoes of each click (half a beat at 90 BPM is a third of a second) to die away.
tempo=90
metro_bpm=30
record_seconds=9

test_name=jack
# shellcheck source=session.sh
source "$here/session.sh"
require_tools Xvfb jackd jack_wait jack_lsp jack_connect jack_metro jack_rec xwininfo xdotool import \
    python3
[ -x "$app" ] || fail "no Standalone program at $app"
[ -x "$render" ] || fail "no renderer at $render"

# The settings: the reverb off and the echoes at full level, so that the echo stands clear of
# everything else; the same state file goes to the renderer.
"$render" --quiet --set reverb_on=0 --set delay_mix=100 --save-state "$work/state.bin" >/dev/null ||
    fail "the renderer did not write the settings"
python3 "$here/jack_live_check.py" settings "$work/state.bin" "$tempo" \
    >"$settings_file"
start_display
start_jack "$work" 256

"$app" </dev/null >"$work/standalone.log" 2>&1 &
standalone=$!
pids+=("$standalone")

has_port() { jack_lsp 2>/dev/null | grep -qx "$1"; }
wait_for 30 has_port "Cindervale:out_1" || fail "the Standalone program opened no JACK ports"
wait_for 30 window_shown || fail "no window named Cindervale"

jack_metro -n click -b "$metro_bpm" -f 1000 -A 0.5 -D 20 </dev/null >"$work/metro.log" 2>&1 &
pids+=($!)
wait_for 10 has_port "click:${metro_bpm}_bpm" || fail "the metronome did not start"

# The recorder starts first, then the click goes in: the recording opens with the silence the
# program heard until then, as the renderer's input will.
jack_rec -f "$work/take.wav" -d "$record_seconds" -b 32 \
    "click:${metro_bpm}_bpm" Cindervale:out_1 Cindervale:out_2 </dev/null >"$work/rec.log" 2>&1 &
recorder=$!
pids+=("$recorder")
connected() { jack_lsp -c Cindervale:out_1 2>/dev/null | grep -q jackrec; }
wait_for 10 connected || fail "the recorder did not connect"
sleep 0.5
jack_connect "click:${metro_bpm}_bpm" Cindervale:in_1
jack_connect "click:${metro_bpm}_bpm" Cindervale:in_2

wait_for $((record_seconds + 20)) ended "$recorder" ||
    fail "the recorder did not finish"
running "$standalone" || fail "the Standalone program exited"
import -window root "$out/standalone-jack.png"

# The player types a new tempo into the title bar: the program keeps it in its settings file
# (written a few seconds after a change). The number's text box starts 130 px into the window.
window=$(standalone_window) || fail "the window went away"
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + 170)) $((Y + 16)) click 1
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 50 "100"
xdotool key Return
kept() { grep -Eq '<VALUE name="tempo" val="100(\.0*)?"/>' "$settings_file"; }
wait_for 15 kept || fail "the typed tempo did not reach the settings file: $(grep tempo "$settings_file")"
echo "typed tempo kept: $(grep 'name="tempo"' "$settings_file" | tr -s ' ')"

# Then taps it in: five clicks on TAP (the title bar's last control, ending 334 px into the
# window). The tempo follows the clicks' spacing, which a busy machine stretches a little:
# the script times its own clicks, and the check allows 15 % (TapTempoTest checks the exact
# arithmetic). (xdotool's mousemove --sync would wait for motion to a point it is already on.)
xdotool mousemove --sync $((X + 310)) $((Y + 16))
taps=()
for _ in 1 2 3 4 5; do
    taps+=("$(date +%s%N)")
    xdotool click 1
    sleep 0.3
done
tapped_bpm=$(python3 -c "import sys; t = [int(v) for v in sys.argv[1:]]; print(60e9 * (len(t) - 1) / (t[-1] - t[0]))" "${taps[@]}")
tempo_kept() {
    python3 - "$settings_file" "$tapped_bpm" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
m = re.search(r'<VALUE name="tempo" val="([0-9.]+)"/>', text)
sys.exit(0 if m and abs(float(m.group(1)) / float(sys.argv[2]) - 1) < 0.15 else 1)
PY
}
wait_for 15 tempo_kept ||
    fail "tapping at $tapped_bpm BPM left $(grep 'name="tempo"' "$settings_file" | tr -s ' ')"
echo "tapped at $tapped_bpm BPM, kept: $(grep 'name="tempo"' "$settings_file" | tr -s ' ')"

# The recorded click, as a stereo file (both inputs were fed), through the renderer.
python3 "$here/jack_live_check.py" input "$work/take.wav" "$work/input.wav"
"$render" --quiet --state "$work/state.bin" --bpm "$tempo" --block 256 --tail 0 --bits 32 \
    "$work/input.wav" "$work/rendered.wav" >"$work/render.log" 2>&1 ||
    fail "the renderer failed: $(cat "$work/render.log")"
python3 "$here/jack_live_check.py" compare "$work/take.wav" "$work/rendered.wav" "$tempo"

# A session manager (or `kill`) stops the program with SIGTERM: it quits as from its menu,
# closing its JACK client, and the server can then stop cleanly (JACK's server hangs on its own
# stop after a client vanished without closing, and its slot on the machine stays taken).
kill -TERM "$standalone"
wait_for 10 ended "$standalone" || fail "the Standalone program ignored SIGTERM"
status=0
wait "$standalone" || status=$?
[ "$status" -eq 0 ] || fail "the Standalone program ended with status $status on SIGTERM"
! jack_lsp 2>/dev/null | grep -q '^Cindervale:' || fail "the Standalone program left its JACK ports"
kill -TERM "$jackd_pid"
wait_for 5 ended "$jackd_pid" || fail "the JACK server did not stop after the program quit"
echo "SIGTERM: the program quit (status 0) and the JACK server stopped"
