#!/usr/bin/env bash
# Instructions per frame of the engine alone (GuitarEngine::process, counted by callgrind) at
# the heaviest settings and at the defaults, in stereo and mono, with the mono/stereo ratio:
#   bash tools/engineprofile/instructions.sh [BUILD_DIR]
# Needs valgrind and the cindervale_engine_profile target. Extra arguments after the build
# folder go to the profile program (e.g. --rate 96000).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
shift || true
profile=$build/tools/cindervale_engine_profile
cmake --build "$build" -j2 --target cindervale_engine_profile >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Prints the instructions per frame of one run.
count()
{
    local name=$1
    shift
    local frames
    frames=$(valgrind --tool=callgrind --callgrind-out-file="$out/$name" \
        --toggle-collect='cdv::GuitarEngine::process(*' "$profile" "$@" 2>/dev/null |
        sed -n 's/^frames \([0-9]*\).*/\1/p')
    local total
    total=$(sed -n 's/^summary: \([0-9]*\)/\1/p' "$out/$name")
    awk -v t="$total" -v f="$frames" 'BEGIN { printf "%.0f", t / f }'
}

printf '| settings | stereo | mono | mono / stereo |\n|---|---|---|---|\n'
for settings in heaviest defaults; do
    args=()
    [ "$settings" = heaviest ] && args=(--heaviest)
    stereo=$(count "$settings-2" "${args[@]}" --channels 2 "$@")
    mono=$(count "$settings-1" "${args[@]}" --channels 1 "$@")
    awk -v s="$stereo" -v m="$mono" -v n="$settings" \
        'BEGIN { printf "| %s | %d | %d | %.2f |\n", n, s, m, m / s }'
done
