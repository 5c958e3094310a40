#!/usr/bin/env bash
# The Windows renderer under Wine against the Linux renderer: the same files, sample for
# sample, over a table of cases (voicings, sample rates, mono and stereo, tempo, settings) and
# the built-in demo. Prints the table; fails on any difference.
#   bash tests/windows/compare_renderers.sh LINUX_RENDERER WINDOWS_RENDERER.exe WORK_DIR
set -euo pipefail

linux=$1
windows=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
wine=(bash "$here/../../tools/windows/wine.sh")
rm -rf "$work"
mkdir -p "$work"
cd "$work"
linux=$(realpath "$linux")
windows=$(realpath "$windows")

# name | input rate | input channels | renderer options
cases=(
    "v1-48k-stereo|48000|2|--preset 0"
    "v6-48k-stereo-full|48000|2|--preset 5 --set ns1=100 --set quality=100 --set aggression=100 --set leveler=100"
    "v12-44k-stereo|44100|2|--preset 11"
    "v3-44k-mono|44100|1|--preset 2 --channels 1"
    "v5-96k-stereo|96000|2|--preset 4"
    "v9-96k-mono-to-stereo|96000|1|--preset 8"
    "v7-48k-90bpm|48000|2|--preset 6 --bpm 90 --set delay_mix=60"
    "v10-44k-160bpm-mono|44100|1|--preset 9 --bpm 160 --channels 1 --set delay_mix=40"
    "v2-48k-soft-block100|48000|2|--preset 1 --set aggression=10 --block 100"
    "v11-48k-output-reverb|48000|2|--preset 10 --set output=-6 --set reverb_mix=80"
    "v4-48k-bypass|48000|2|--preset 3 --bypass"
)

printf '%-26s %-7s %-3s %s\n' case rate in result
failed=0
for c in "${cases[@]}"; do
    IFS='|' read -r name rate channels options <<<"$c"
    input="in-$rate-$channels.wav"
    [ -f "$input" ] || python3 "$here/wavdata.py" make "$input" "$rate" "$channels" 3
    # shellcheck disable=SC2086
    "$linux" -q --bits 32 $options "$input" "$name-linux.wav"
    # shellcheck disable=SC2086
    "${wine[@]}" "$windows" -q --bits 32 $options "$input" "$name-windows.wav"
    if result=$(python3 "$here/wavdata.py" same "$name-linux.wav" "$name-windows.wav"); then
        :
    else
        failed=1
    fi
    printf '%-26s %-7s %-3s %s\n' "$name" "$rate" "$channels" "$result"
done

# A state saved on one platform loads on the other to the same state, both ways.
settings=(--preset 7 --set ns1=35 --set aggression="Bite +20" --set output=-4.5 --set delay_on=0)
"$linux" -q "${settings[@]}" --save-state state-linux.bin
"${wine[@]}" "$windows" -q "${settings[@]}" --save-state state-windows.bin
"${wine[@]}" "$windows" -q --state state-linux.bin --save-state state-linux-via-windows.bin
"$linux" -q --state state-windows.bin --save-state state-windows-via-linux.bin
for pair in "state-linux.bin state-windows.bin" "state-linux.bin state-linux-via-windows.bin" \
    "state-windows.bin state-windows-via-linux.bin"; do
    # shellcheck disable=SC2086
    if cmp -s $pair; then
        result="identical ($(stat -c %s state-linux.bin) bytes)"
    else
        result="differ"
        failed=1
    fi
    printf '%-26s %s: %s\n' "state" "${pair/ / = }" "$result"
done

# The demo: the dry phrase and all twelve voicings.
"$linux" -q --jobs 1 --demo demo-linux >/dev/null
"${wine[@]}" "$windows" -q --jobs 1 --demo demo-windows >/dev/null
for file in demo-linux/*.wav; do
    name=$(basename "$file")
    if result=$(python3 "$here/wavdata.py" same "$file" "demo-windows/$name"); then
        :
    else
        failed=1
    fi
    printf '%-26s %-7s %-3s %s\n' "demo/${name%.wav}" 48000 - "$result"
done
exit $failed
