#!/usr/bin/env bash
# The VST3's saved state between the Linux and the Windows VST3, as a project moves between two
# machines: the Linux host suite (loading the Linux VST3) and the Windows one (loading the
# Windows VST3, under Wine) each set the same distinctive values and save the state their host
# would keep; each then loads the other's and must show, save and play what its own loads to
# (tests/host/Vst3StateExchangeTest.cpp). The two platforms' states and sounds must be the same
# bytes. Everything happens in WORK_DIR, with a Wine prefix of its own, and is removed at exit.
#   bash tests/windows/state_exchange.sh LINUX_HOST_TESTS WINDOWS_HOST_TESTS.exe WORK_DIR
set -euo pipefail

linux=$(realpath "$1")
windows=$(realpath "$2")
work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/linux" "$work/windows" "$work/tmp"
work=$(cd "$work" && pwd) # Wine wants its prefix as an absolute path
export CINDERVALE_WINEPREFIX="$work/prefix"
wine=(bash "$here/../../tools/windows/wine.sh")
cleanup() {
    # The Wine server stays a few seconds after its last program: wait for it, then clear up.
    WINEPREFIX="$CINDERVALE_WINEPREFIX" /usr/lib/wine/wineserver -w 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# A fresh prefix is made quietly first, as the first program run in it would otherwise do.
"${wine[@]}" wineboot -i >"$work/wineboot.log" 2>&1 || {
    cat "$work/wineboot.log" >&2
    exit 1
}

failed=0
# The Linux host: a temporary folder in the work folder, and no display.
on_linux() {
    local step=$1 variable=$2 dir=$3
    env TMPDIR="$work/tmp" DISPLAY=none "$variable=$dir" \
        "$linux" --gtest_brief=1 --gtest_filter="Vst3StateExchange.$step" || failed=1
}
# The Windows host sees the machine's root as drive Z:.
on_windows() {
    local step=$1 variable=$2 dir=$3
    env "$variable=Z:$dir" "${wine[@]}" "$windows" --gtest_brief=1 \
        --gtest_filter="Vst3StateExchange.$step" || failed=1
}

on_linux Save CINDERVALE_STATE_EXCHANGE_SAVE "$work/linux"
on_windows Save CINDERVALE_STATE_EXCHANGE_SAVE "$work/windows"
on_linux Load CINDERVALE_STATE_EXCHANGE_LOAD "$work/windows"
on_windows Load CINDERVALE_STATE_EXCHANGE_LOAD "$work/linux"

# The same settings saved on both: the same bytes, and the same sound of them.
printf '%-22s %-10s %-10s %s\n' file linux windows result
for file in "$work"/linux/*; do
    name=$(basename "$file")
    other="$work/windows/$name"
    if [ ! -f "$other" ]; then
        result="missing on Windows"
        failed=1
    elif cmp -s "$file" "$other"; then
        result=identical
    else
        result="differ from byte $(cmp "$file" "$other" | awk '{print $5}' | tr -d ,)"
        failed=1
    fi
    printf '%-22s %-10s %-10s %s\n' "$name" "$(stat -c %s "$file")" \
        "$(stat -c %s "$other" 2>/dev/null || echo -)" "$result"
done
[ -n "$(ls "$work/linux")" ] || {
    echo "state exchange: the Linux host saved nothing" >&2
    failed=1
}
exit $failed
