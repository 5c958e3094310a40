#!/usr/bin/env bash
# The Standalone program started where there is no display (over SSH, from a script): one line
# saying that it needs one and exit 1, never a crash, and with DISPLAY unset no try at display
# :0 either (another session's, if one runs there); with an X display that cannot be opened the
# same; --help says what the program is and --version which it is, with no display at all.
# Usage: without_display.sh <standalone-binary>
set -u

app=${1:?standalone binary}
[ -x "$app" ] || { echo "FAIL: no Standalone program at $app"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/cindervale-nodisplay.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A private home: nothing the program might write lands in the real one.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
unset WAYLAND_DISPLAY

status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# Runs the program with the given DISPLAY ("-" for none) and arguments; sets rc, out, err.
run() {
    local display=$1
    shift
    if [ "$display" = "-" ]; then
        env -u DISPLAY timeout 10 "$app" "$@" >"$work/out" 2>"$work/err" </dev/null
    else
        DISPLAY=$display timeout 10 "$app" "$@" >"$work/out" 2>"$work/err" </dev/null
    fi
    rc=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

# (display, what the line names) for each way of having no display. ":4097" is a display
# number no X server here listens on.
for display in - ":4097"; do
    run "$display"
    label="DISPLAY=${display/-/unset}"
    [ "$rc" -eq 1 ] || fail "$label: exit $rc, wanted 1 (stderr: $err)"
    [ -z "$out" ] || fail "$label: printed on stdout: $out"
    lines=$(printf '%s\n' "$err" | grep -c .)
    [ "$lines" -eq 1 ] || fail "$label: $lines lines on stderr, wanted one: $err"
    grep -qi "needs a display" <<<"$err" || fail "$label: the line does not say it needs a display: $err"
    echo "$label: exit $rc: $err"
done

for display in - ":4097"; do
    run "$display" --help
    label="--help with DISPLAY=${display/-/unset}"
    [ "$rc" -eq 0 ] || fail "$label: exit $rc (stderr: $err)"
    grep -q "^Usage: cindervale" <<<"$out" || fail "$label: no usage line: $out"
    grep -qi "guitar effect" <<<"$out" || fail "$label: does not say what the program is: $out"
    [ -z "$err" ] || fail "$label: printed on stderr: $err"
done
echo "--help: $(head -n 1 <<<"$out")"

for display in - ":4097"; do
    run "$display" --version
    label="--version with DISPLAY=${display/-/unset}"
    [ "$rc" -eq 0 ] || fail "$label: exit $rc (stderr: $err)"
    grep -Eq "^Cindervale [0-9]+\.[0-9]+\.[0-9]+$" <<<"$out" || fail "$label: not a version line: $out"
    [ -z "$err" ] || fail "$label: printed on stderr: $err"
done
echo "--version: $out"

[ "$status" -eq 0 ] && echo "PASS"
exit "$status"
