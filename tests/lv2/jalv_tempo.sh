#!/usr/bin/env bash
# The tape delay follows the tempo of a JACK transport master in jalv, a host that sends the
# plug-in a time position only when the transport changes. A metronome clicks once a second
# into the stereo plug-in (voicing 0, echoes only: the left echo comes half a beat after the
# sound); the left output is recorded at 90 bpm, then at 60 bpm, and the echo's distance from
# each click must be half a beat at each tempo.
# Usage: jalv_tempo.sh <Cindervale.lv2 bundle> <artefact dir>
# Needs jackd2 (jackd, jack_wait, jack_transport, jack_metro, jack_rec, jack_connect), jalv
# and python3 (tools/deps.sh).
set -euo pipefail

bundle=$(cd "${1:?LV2 bundle}" && pwd -P)
out=${2:?artefact directory}
here=$(cd "$(dirname "$0")" && pwd)
uri="urn:brambleforge:cindervale"

for tool in jackd jack_wait jack_transport jack_metro jack_rec jack_connect jack_lsp jalv python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (tools/deps.sh installs it)"; exit 1; }
done
mkdir -p "$out"

work=$(mktemp -d "${TMPDIR:-/tmp}/cindervale-jalv-tempo.XXXXXX")
source "$here/../support/harness.sh"
trap end_of_test EXIT
trap 'exit 130' INT TERM HUP

# A private home (lilv also searches ~/.lv2), only the build's bundle, no display needed.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export LV2_PATH
LV2_PATH=$(dirname "$bundle")
unset DISPLAY

# Cycles of 1024 frames: the dummy driver keeps time even on a machine busy building, where
# shorter cycles overrun and drop audio.
use_jack_server jalv-tempo
start_jack "$work" 1024

# The transport master, fed commands through a pipe that stays open.
mkfifo "$work/transport"
jack_transport <"$work/transport" >"$work/transport.log" 2>&1 &
pids+=($!)
exec 3>"$work/transport"
transport() { echo "$*" >&3; }
transport master
transport "tempo 90"
transport play

# The console host reads commands on its input and quits at its end: keep it open.
mkfifo "$work/jalv.in"
exec 4<>"$work/jalv.in"
jalv -n cdv -c preset=0 -c reverb_on=0 -c delay_on=1 -c delay_mix=100 "$uri" \
    <"$work/jalv.in" >"$work/jalv.log" 2>&1 &
jalv=$!
pids+=("$jalv")
ports_up() { jack_lsp 2>/dev/null | grep -q '^cdv:audio_out_1$'; }
wait_for 30 ports_up || fail "jalv's ports did not appear"
grep -q "$bundle/libCindervale.so" "/proc/$jalv/maps" || fail "jalv did not load the build's bundle"

jack_metro -n click -b 60 -f 1000 -D 5 -A 0.5 >"$work/metro.log" 2>&1 &
pids+=($!)
wait_for 10 bash -c 'jack_lsp | grep -q "^click:"' || fail "no metronome"
metro_port=$(jack_lsp | grep '^click:' | head -n 1)
jack_connect "$metro_port" cdv:audio_in_1
jack_connect "$metro_port" cdv:audio_in_2

record() {
    local bpm=$1
    transport "tempo $bpm"
    sleep 3 # the change reaches the plug-in; echoes of the old tempo fade
    jack_rec -f "$out/jalv-tempo-$bpm.wav" -d 6 cdv:audio_out_1 >"$work/rec-$bpm.log" 2>&1 ||
        fail "recording at $bpm bpm failed"
}
record 90
record 60
exec 3>&-

python3 "$here/echo_delay.py" "$out/jalv-tempo-90.wav" 90 "$out/jalv-tempo-60.wav" 60
