#!/usr/bin/env bash
# Starts the Standalone program on a virtual X display, checks that its window is shown and
# that it stays up for a few seconds, and saves a screenshot of the display.
# Usage: standalone_under_xvfb.sh <standalone-binary> <output-dir>
# Needs the Debian packages xvfb, x11-utils (xwininfo) and imagemagick (import) or
# x11-apps (xwd). Exits 77 (skipped) when they are missing; it installs nothing itself.
set -u

app=${1:?standalone binary}
out=${2:?output directory}
stay_seconds=4

if [ "${3:-}" != "--on-display" ]; then
    missing=()
    for tool in Xvfb xwininfo; do
        command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
    done
    if ! command -v import >/dev/null 2>&1 && ! command -v xwd >/dev/null 2>&1; then
        missing+=("import or xwd")
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        echo "SKIPPED: missing ${missing[*]} (packages: xvfb x11-utils imagemagick or x11-apps)"
        exit 77
    fi
    if [ ! -x "$app" ]; then
        echo "FAIL: no Standalone program at $app"
        exit 1
    fi
    mkdir -p "$out"
    exec bash "$(dirname "$0")/../private_display.sh" -s 1280x800x24 \
        bash "$0" "$app" "$out" --on-display
fi

# On the virtual display from here on. The program keeps its settings under HOME: give it a
# scratch one so the run leaves nothing behind.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config"

"$app" >"$out/standalone.log" 2>&1 &
pid=$!

# The top-level window titled Cindervale exists and is mapped (viewable).
window_shown() {
    local id
    id=$(xwininfo -root -tree 2>/dev/null | awk '/"Cindervale"/ { print $1; exit }')
    [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'
}

shown=0
for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: the Standalone program exited before showing its window"
        cat "$out/standalone.log"
        exit 1
    fi
    if window_shown; then
        shown=1
        break
    fi
    sleep 0.1
done
if [ "$shown" -ne 1 ]; then
    echo "FAIL: no viewable window named Cindervale within 10 s"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 1
fi

sleep "$stay_seconds"
if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the Standalone program died within $stay_seconds s of showing its window"
    cat "$out/standalone.log"
    exit 1
fi

status=0
if command -v import >/dev/null 2>&1; then
    shot="$out/standalone-xvfb.png"
    import -window root "$shot" || status=1
else
    shot="$out/standalone-xvfb.xwd"
    xwd -root -silent -out "$shot" || status=1
fi
if [ "$status" -ne 0 ] || [ ! -s "$shot" ]; then
    echo "FAIL: no screenshot written"
    status=1
fi

window_shown || { echo "FAIL: the window is no longer shown"; status=1; }

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

if [ "$status" -eq 0 ]; then
    echo "Standalone window shown and stayed up ${stay_seconds} s; screenshot: $shot"
fi
exit "$status"
