#!/usr/bin/env bash
# Opens the built LV2 bundle's editor in a real LV2 host with a UI: jalv's GTK3 host, on a
# private virtual X display and a private JACK server with the dummy driver. Takes screenshots
# at the opening size and at two other window shapes and checks each one (check_screenshot.py),
# then clicks BYPASS and checks that the switch shows it, and that the host's dump of messages
# between plug-in and UI stays empty (parameters travel as control ports).
# Usage: jalv_editor.sh <Cindervale.lv2 bundle> <artefact dir>
# Needs xvfb, jackd2, jalv, xdotool, x11-utils, imagemagick and python3 (tools/deps.sh).
set -euo pipefail

bundle=$(cd "${1:?LV2 bundle}" && pwd -P)
out=${2:?artefact directory}
here=$(cd "$(dirname "$0")" && pwd)
uri="urn:brambleforge:cindervale"
# The editor's X window keeps the shape the host gives it within these limits.
shapes=("1400 900" "1600 720" "900 560")

for tool in Xvfb jackd jack_wait jalv.gtk3 xdotool xwininfo import convert compare python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is missing (tools/deps.sh installs it)"
        exit 1
    fi
done
[ -f "$bundle/libCindervale.so" ] || { echo "FAIL: no libCindervale.so in $bundle"; exit 1; }
mkdir -p "$out"
# Logs a failed earlier run left beside the screenshots would mislead.
rm -f "$out"/jalv-failed-*.log

# Everything this run creates lives here; nothing is shared with other runs.
work=$(mktemp -d "${TMPDIR:-/tmp}/cindervale-jalv.XXXXXX")
source "$here/../support/harness.sh"
failed_logs_prefix="$out/jalv-failed-"
trap end_of_test EXIT
trap 'exit 130' INT TERM HUP

# A private home: lilv would also search ~/.lv2, GTK and JACK keep settings there.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Only the build's bundle: LV2_PATH replaces lilv's default search path.
export LV2_PATH
LV2_PATH=$(dirname "$bundle")
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GDK_BACKEND=x11
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

# A private virtual display, away from the numbers a program without DISPLAY falls back to.
source "$(dirname "$0")/../private_display.sh"
start_private_display 1920x1200x24 "$work/xvfb.log" || fail "Xvfb did not start"
pids+=("$PRIVATE_DISPLAY_PID")

use_jack_server jalv-editor
start_jack "$work" 256

# The host, dumping every message between plug-in and UI.
# Line-buffered, so the dump can be read while jalv runs.
stdbuf -oL jalv.gtk3 --dump --jack-name "cindervale-jalv" "$uri" </dev/null >"$work/jalv.log" 2>&1 &
jalv=$!
pids+=("$jalv")

# Polled: a search walks the window tree, and xdotool gives up on an X error when a window it
# is looking at goes away meanwhile (GTK makes and drops windows while it starts).
find_window() {
    window=$(xdotool search --onlyvisible --name '^Cindervale' 2>/dev/null | head -n 1)
    [ -n "$window" ]
}
wait_for 60 find_window || fail "no jalv window titled Cindervale"
grep -q "$bundle/libCindervale.so" "/proc/$jalv/maps" ||
    fail "jalv did not load the build's bundle ($bundle)"

# Screen rectangles "x,y,w,h": the host's window, and the editor's X window (the deepest,
# last listed window in the host's tree that is at least the editor's minimum size).
window_rect() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "$X,$Y,$WIDTH,$HEIGHT"
}
ui_rect() {
    xwininfo -tree -id "$window" | awk '
        / [0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+$/ {
            split($(NF - 1), g, /[x+]/)
            split($NF, a, /\+/)
            if (g[1] >= 795 && g[2] >= 480) r = a[2] "," a[3] "," g[1] "," g[2]
        }
        END { if (r != "") print r; else exit 1 }'
}

shot=0
# Screenshot and check; on success prints the BYPASS switch's screen point. The checker's
# verdict stays in check.out.
check() {
    local name=$1 bypass=$2 ui win png ppm
    win=$(window_rect)
    if ! ui=$(ui_rect); then
        echo "FAIL: no editor window inside the host window" >"$work/check.out"
        return 1
    fi
    png="$out/jalv-$name.png"
    ppm="$work/shot-$((shot++)).ppm"
    import -window root "$png" && convert "$png" "$ppm" || return 1
    python3 "$here/check_screenshot.py" "$ppm" "$win" "$ui" "$bypass" >"$work/check.out" || return 1
    rm -f "$ppm"
    cat "$work/check.out"
}
# Waits until a shape's screenshot passes (the UI repaints asynchronously), then reports.
expect_shot() {
    local name=$1 bypass=$2
    if ! wait_for 20 check "$name" "$bypass" >/dev/null; then
        cat "$work/check.out" >&2
        fail "screenshot $name (window $(window_rect), bypass $bypass) does not show the editor whole"
    fi
    cat "$work/check.out"
}

# Nothing goes from the plug-in to the UI as messages: parameters are control ports, and an
# undeclared property message is what hosts log as a warning.
plugin_messages() {
    grep -c "Plugin => UI" "$work/jalv.log" || true
}

read -r bypass_x bypass_y auto_x auto_y beside_x beside_y beside_w beside_h \
    <<<"$(expect_shot "1-default" off)"
echo "default $(window_rect): ok"

# Click BYPASS: the switch lights, and the UI sets the port (no message goes either way).
xdotool mousemove --sync "$bypass_x" "$bypass_y" click 1
expect_shot "2-default-bypassed" on >/dev/null
sleep 1
[ "$(plugin_messages)" -eq 0 ] || fail "the plug-in sent the UI messages: $(grep -m 3 -A 3 "Plugin => UI" "$work/jalv.log")"
echo "bypass: on after the click, no messages from the plug-in"

# The AUTO button's tooltip shows while the pointer rests on it: the area beside the button
# changes. (JUCE shows tooltips once its window has had the focus, as after the click.)
beside_crop="${beside_w}x${beside_h}+${beside_x}+${beside_y}"
xdotool mousemove --sync "$((bypass_x - 40))" "$((bypass_y + 60))"
sleep 1
import -window root -crop "$beside_crop" "$work/no-tip.png"
xdotool mousemove --sync "$auto_x" "$auto_y"
tooltip_shown() {
    import -window root -crop "$beside_crop" "$work/tip.png" || return 1
    local differing
    differing=$(compare -metric AE "$work/no-tip.png" "$work/tip.png" null: 2>&1) || true
    [ "${differing%%.*}" -gt $((beside_w * beside_h / 10)) ] 2>/dev/null
}
wait_for 10 tooltip_shown || fail "the AUTO button's tooltip did not show"
import -window root "$out/jalv-2-auto-tooltip.png"
xdotool mousemove --sync "$((bypass_x - 40))" "$((bypass_y + 60))"
echo "tooltip: shown over AUTO"

n=3
for shape in "${shapes[@]}"; do
    read -r w h <<<"$shape"
    xdotool windowsize "$window" "$w" "$h"
    # The host must let its window take the shape (within the editor's limits it may not
    # refuse); otherwise the check below would only see the old shape again.
    took_shape() { [[ "$(window_rect)" == *",$w,$h" ]]; }
    wait_for 10 took_shape || fail "the host window did not take the size ${w}x${h}: $(window_rect)"
    expect_shot "$n-${w}x${h}" on >/dev/null
    echo "${w}x${h}: window $(window_rect), editor $(ui_rect): ok"
    n=$((n + 1))
done

running "$jalv" || fail "jalv exited"
# The sizes the editor reports to the host agree with each other (GTK warns otherwise).
if grep -i "natural size must be" "$work/jalv.log"; then
    fail "the host was given inconsistent minimum and natural sizes"
fi
echo "PASS: screenshots in $out/jalv-*.png"
