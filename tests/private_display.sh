#!/usr/bin/env bash
# A private virtual X display for one test.
#
#   private_display.sh [-s WIDTHxHEIGHTxDEPTH] COMMAND [ARG...]
#       starts a display, runs COMMAND on it (DISPLAY set), stops the display, exits as COMMAND.
#   source private_display.sh; start_private_display SCREEN LOGFILE
#       starts one from a script that stops it itself: sets DISPLAY and PRIVATE_DISPLAY_PID.
#
# The server takes the first free display number from 100 on, never the low numbers: with
# DISPLAY unset or empty the framework opens :0, so a server there could be reached by a
# program that was never meant to see it, and die under it when the server stops. Xvfb itself
# claims the number (its lock file), so tests starting displays side by side never share one,
# and it writes the number to fd 3 once it accepts connections.

start_private_display() {
    local screen=$1 log=$2 ready n pid
    ready=$(mktemp "${TMPDIR:-/tmp}/cindervale-display.XXXXXX")
    for ((n = 100; n < 400; n++)); do
        : >"$ready"
        Xvfb ":$n" -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$ready" \
            >"$log" 2>&1 &
        pid=$!
        # Until it is ready (the number written) or gone (the number was taken).
        for _ in $(seq 1 300); do
            [ -s "$ready" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ -s "$ready" ] && kill -0 "$pid" 2>/dev/null; then
            rm -f "$ready"
            export DISPLAY=":$n"
            PRIVATE_DISPLAY_PID=$pid
            return 0
        fi
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -f "$ready"
    echo "private_display: no display from :100 to :399 could be started; last log:" >&2
    cat "$log" >&2
    return 1
}

stop_private_display() {
    [ -n "${PRIVATE_DISPLAY_PID:-}" ] || return 0
    kill "$PRIVATE_DISPLAY_PID" 2>/dev/null || true
    wait "$PRIVATE_DISPLAY_PID" 2>/dev/null || true
    PRIVATE_DISPLAY_PID=
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -u
    screen=1280x800x24
    if [ "${1:-}" = "-s" ]; then
        screen=${2:?screen size}
        shift 2
    fi
    [ $# -gt 0 ] || {
        echo "usage: private_display.sh [-s WxHxD] COMMAND [ARG...]" >&2
        exit 2
    }
    log=$(mktemp "${TMPDIR:-/tmp}/cindervale-xvfb-log.XXXXXX")
    trap 'stop_private_display; rm -f "$log"' EXIT
    trap 'exit 130' INT TERM HUP
    start_private_display "$screen" "$log" || exit 1
    "$@"
    exit $?
fi
