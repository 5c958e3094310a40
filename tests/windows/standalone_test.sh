#!/usr/bin/env bash
# The Windows Standalone under Wine on a private virtual display, as a player meets it:
#  - its window comes up and draws the editor (ARTEFACTS/windows-standalone.png; the footer
#    names the platform);
#  - Options > Audio/MIDI Settings... shows the audio settings with a device open
#    (windows-standalone-audio-settings.png) and the device types in their box
#    (windows-standalone-audio-device-types.png: the list opened);
#  - DirectSound chosen from that list opens a device, and so does Windows Audio (WASAPI) in a
#    second start, which begins with DirectSound's settings (windows-standalone-directsound.png):
#    the settings the program keeps on quitting name the chosen type and the device it opened
#    (the framework keeps a choice only once its device has opened);
#  - with Windows Audio, its audio runs: Wine's driver is handed buffer after buffer;
#  - asked to close as Windows asks a program (WM_CLOSE), it quits by itself with exit code 0.
# There is no sound card here: Wine's ALSA driver is given an ALSA default device of ALSA's
# "null" plug-in (through a private ALSA user configuration), which takes what is played and
# records silence, so the Standalone opens real devices and runs its audio, inaudibly.
# PulseAudio stays off, so no sound server of the machine's is reached.
#   bash tests/windows/standalone_test.sh Cindervale.exe ARTEFACTS_DIR
set -euo pipefail

exe=$(realpath "$1")
artefacts=$2
here=$(cd "$(dirname "$0")" && pwd)
wine=(bash "$here/../../tools/windows/wine.sh")
# The prefix wine.sh uses; the test clears the program's settings in it and waits for its server.
export CINDERVALE_WINEPREFIX=${CINDERVALE_WINEPREFIX:-$here/../../build/windows/wine}
mkdir -p "$artefacts"
artefacts=$(cd "$artefacts" && pwd)
rm -f "$artefacts/windows-standalone-failed.png" # a failed run's, not this one's
# shellcheck source=../private_display.sh
source "$here/../private_display.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/cindervale-windows-standalone.XXXXXX")
pid=
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    # The Wine server outlives its last program by a few seconds: wait for it to go.
    WINEPREFIX=$CINDERVALE_WINEPREFIX timeout 30 /usr/lib/wine/wineserver -w 2>/dev/null || true
    stop_private_display
    rm -rf "$work"
}
trap cleanup EXIT
start_private_display 1280x900x24 "$work/xvfb.log"

fail() {
    echo "standalone test: $*" >&2
    import -window root "$artefacts/windows-standalone-failed.png" 2>/dev/null || true
    # What the program and Wine said, but the buffer traces.
    [ ! -f "${audio_log:-}" ] || grep -v ':trace:alsa:' "$audio_log" | tail -n 30 >&2 || true
    exit 1
}

mkdir -p "$work/config/alsa"
echo 'pcm.!default { type null }' >"$work/config/alsa/asoundrc"
export XDG_CONFIG_HOME=$work/config
export WINEDLLOVERRIDES="mscoree,mshtml=;winepulse.drv=d"

# Where the program keeps its settings (%APPDATA%); each test starts as on a new machine.
settings_file() {
    compgen -G "$CINDERVALE_WINEPREFIX/drive_c/users/*/AppData/Roaming/Cindervale/Cindervale.settings" |
        head -n 1 || true
}
kept=$(settings_file)
[ -z "$kept" ] || rm -f "$kept"

# Only this program's top-level windows, by title.
window() {
    xdotool search --all --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

wait_for_window() { # TITLE_PATTERN WHAT
    local id deadline=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$deadline" ]; do
        id=$(window "$1")
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $2"
        sleep 0.25
    done
    fail "no $2 within 60 s"
}

wait_until_gone() { # WINDOW WHAT
    local deadline=$((SECONDS + 60))
    while xdotool search --all --onlyvisible --name '' 2>/dev/null | grep -qx "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$2 still open 60 s after the click"
        sleep 0.25
    done
}

# A click as a hand gives it: the pointer comes to rest first and the button is held a moment.
# (A pop-up menu follows the pointer by polling it, and takes an item on the button's release
# over it.)
click() { # X Y
    xdotool mousemove $(($1 - 6)) $(($2 - 3))
    sleep 0.3
    xdotool mousemove "$1" "$2"
    sleep 0.5
    xdotool mousedown 1
    sleep 0.2
    xdotool mouseup 1
}

geometry() { # WINDOW -> X Y WIDTH HEIGHT
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y $WIDTH $HEIGHT"
}

# Wine's audio driver traces each buffer a program hands it: how the test sees the Standalone's
# audio running.
audio_log=$work/wine-audio.log
start() {
    WINEDEBUG=-all,trace+alsa "${wine[@]}" "$exe" 2>"$audio_log" &
    pid=$!
    for _ in $(seq 1 240); do
        [ -n "$(window '^Cindervale$')" ] && break
        kill -0 "$pid" 2>/dev/null || fail "the program ended before showing a window"
        sleep 0.5
    done
    main=$(window '^Cindervale$')
    [ -n "$main" ] || fail "no Cindervale window within 120 s"
    sleep 5 # the first paint, and the meters' first frames
}

# Options (the title bar's first button) > Audio/MIDI Settings... (the menu's first item).
open_audio_settings() {
    local x y w h menu
    read -r x y w h <<<"$(geometry "$main")"
    click $((x + 38)) $((y + 18))
    menu=$(wait_for_window '^menu$' 'Options menu')
    read -r x y w h <<<"$(geometry "$menu")"
    click $((x + w / 2)) $((y + 13))
    dialog=$(wait_for_window '^Audio/MIDI Settings$' 'Audio/MIDI Settings window')
    sleep 3 # laid out and drawn
}

# Opens the device-type box (the settings' first row below the input-muting switch: the
# framework puts its boxes at 35 to 95 % of the width) and leaves its list open.
open_device_types() {
    local x y w h
    read -r x y w h <<<"$(geometry "$dialog")"
    click $((x + w * 65 / 100)) $((y + 63))
    types=$(wait_for_window '^menu$' 'list of audio device types')
    sleep 1
}

# Chooses the list's first or last entry (22 pixels to an entry). The list closes as it takes
# the choice, whose work (the old device closed, the new one opened) is then queued on the
# program's message thread ahead of any later request to close.
choose_device_type() { # first|last
    local x y w h
    read -r x y w h <<<"$(geometry "$types")"
    if [ "$1" = first ]; then
        click $((x + w / 2)) $((y + 13))
    else
        click $((x + w / 2)) $((y + h - 13))
    fi
    wait_until_gone "$types" "the list of device types"
}

# taskkill without /F posts WM_CLOSE to every top-level window of the program, the framework's
# hidden message window among them (which the program must not lose); asked again every 10 s in
# case the first request came before the program was ready to take it.
quit() {
    local asked='' status=0
    for _ in $(seq 1 6); do
        asked+="$("${wine[@]}" taskkill /IM Cindervale.exe 2>&1 || echo "(taskkill exit $?)")"$'\n'
        for _ in $(seq 1 20); do
            kill -0 "$pid" 2>/dev/null || break 2
            sleep 0.5
        done
    done
    kill -0 "$pid" 2>/dev/null &&
        fail "still running 60 s after it was asked to close; taskkill said: $asked"
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "quit with exit code $status"
    echo "quit cleanly (exit code 0)"
}

# With Windows Audio (WASAPI) the framework's audio thread itself hands Wine every buffer the
# Standalone's callback has filled: their count grows while the program runs.
expect_audio_running() {
    local before after
    before=$(grep -c 'AudioRenderClient_ReleaseBuffer' "$audio_log" || true)
    sleep 2
    after=$(grep -c 'AudioRenderClient_ReleaseBuffer' "$audio_log" || true)
    [ "$after" -gt "$before" ] ||
        fail "no audio played through Windows Audio: $before buffers, then $after two seconds later"
    echo "audio running: $((after - before)) buffers played in two seconds ($after in all)"
}

# The audio set-up the program kept: TYPE and the output device must be named.
expect_kept_device() { # TYPE
    local file setup type output
    file=$(settings_file)
    [ -n "$file" ] || fail "no settings kept after choosing $1"
    setup=$(tr '\n' ' ' <"$file" | grep -o '<DEVICESETUP[^>]*>' || true)
    type=$(sed -n 's/.*deviceType="\([^"]*\)".*/\1/p' <<<"$setup")
    output=$(sed -n 's/.*audioOutputDeviceName="\([^"]*\)".*/\1/p' <<<"$setup")
    [ "$type" = "$1" ] || fail "chose $1 from the device types, but the kept set-up is: ${setup:-none}"
    [ -n "$output" ] || fail "$1 kept no output device: $setup"
    echo "$1 opened: output \"$output\" ($setup)"
}

# First start: the window, the settings with the device the program found by itself, the list
# of device types; DirectSound, its last entry, chosen.
start
import -window root "$artefacts/windows-standalone.png"
colours=$(identify -format %k "$artefacts/windows-standalone.png")
echo "window up; screenshot $artefacts/windows-standalone.png ($colours colours)"
[ "$colours" -ge 64 ] || fail "the window did not draw (only $colours colours on screen)"
expect_audio_running
open_audio_settings
import -window root "$artefacts/windows-standalone-audio-settings.png"
open_device_types
import -window root "$artefacts/windows-standalone-audio-device-types.png"
read -r _ _ _ list_height <<<"$(geometry "$types")"
echo "audio settings open; device types listed ($(((list_height - 4) / 22)) entries)"
choose_device_type last
quit
expect_kept_device DirectSound

# Second start, from the kept DirectSound: Windows Audio (WASAPI, shared), the list's first entry.
start
open_audio_settings
import -window root "$artefacts/windows-standalone-directsound.png"
open_device_types
choose_device_type first
expect_audio_running
quit
expect_kept_device "Windows Audio"
