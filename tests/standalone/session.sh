# Shared by the Standalone tests that run the program in a session of their own: a work folder
# under TMPDIR with a private home, a private virtual display, a private JACK server, and the
# processes started for the test, stopped in reverse order when the script exits (source it).
# On failure the logs in the work folder are copied to $out as standalone-<test>-failed-*.log.

work=$(mktemp -d "${TMPDIR:-/tmp}/cindervale-standalone.XXXXXX")
# shellcheck source=../support/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/harness.sh"

failed_logs_prefix="$out/standalone-$test_name-failed-"
trap end_of_test EXIT
trap 'exit 130' INT TERM HUP

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (tools/deps.sh installs it)"
    done
}

mkdir -p "$out"
rm -f "$out/standalone-$test_name-failed-"*.log

# The program keeps its settings in ~/.config; JACK and X keep things under HOME and the
# runtime folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME/.config" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
settings_file="$HOME/.config/Cindervale.settings"

# A virtual display: Xvfb picks a free display number and writes it to fd 3 once ready.
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
}

use_jack_server "standalone-$test_name"

# The Standalone's top-level window id, once it is mapped.
standalone_window() {
    local id
    id=$(xwininfo -root -tree 2>/dev/null | awk '/"Cindervale"/ { print $1; exit }')
    [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
}
window_shown() { standalone_window >/dev/null; }
