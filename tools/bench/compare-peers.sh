#!/usr/bin/env bash
# Times Cindervale's LV2 side by side with peer LV2 plug-ins from Debian that do the jobs of its
# stages, in one run, on the same plucked-guitar take (stereo, 48 kHz, blocks of 256), and
# prints ns per stereo frame for each, the sums of the equivalent peer chains and the ratio of
# our whole chain to each sum. With --callgrind it also counts instructions per stereo frame
# with valgrind (stable on a busy machine), for the same plug-ins and for the engine alone.
#
#   tools/bench/compare-peers.sh [--callgrind] [--no-install] [--seconds S] [--rounds R]
#
# Installs what it needs with apt (when run as root, or through sudo), builds the plug-in,
# the LV2 host (tools/lv2bench) and the engine profiling program under build/.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${CINDERVALE_BUILD_DIR:-$root/build}"
hostBuild="$build/lv2bench"
callgrind=0
install=1
seconds=8
rounds=5
while [ $# -gt 0 ]; do
    case "$1" in
        --callgrind) callgrind=1 ;;
        --no-install) install=0 ;;
        --seconds) seconds="$2"; shift ;;
        --rounds) rounds="$2"; shift ;;
        -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
        *) echo "compare-peers: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

packages=(calf-plugins lsp-plugins-lv2 x42-plugins liblilv-dev lv2-dev pkg-config cmake g++
          juce-modules-source libbenchmark-dev libgtest-dev)
[ "$callgrind" = 1 ] && packages+=(valgrind)
if [ "$install" = 1 ]; then
    missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        sudo=""
        [ "$(id -u)" != 0 ] && sudo="sudo"
        echo "compare-peers: installing ${missing[*]}" >&2
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            "${missing[@]}" >&2
    fi
fi

jobs="${CINDERVALE_JOBS:-2}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$jobs" --target Cindervale_LV2 cindervale_engine_profile >/dev/null
cmake -S "$root/tools/lv2bench" -B "$hostBuild" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$hostBuild" -j"$jobs" >/dev/null

bundleDir="$build/src/Cindervale_artefacts/Release/LV2"
export LV2_PATH="$bundleDir:/usr/lib/lv2:/usr/local/lib/lv2"
calf="http://calf.sourceforge.net/plugins"

# Our chain at its heaviest: a modulated voicing (6), every macro at 100 %, reverb and delay on.
plugins=(
    --plugin ours_heaviest urn:brambleforge:cindervale
        --param preset=6 --param ns1=100 --param quality=100 --param aggression=100
        --param leveler=100 --param reverb_on=1 --param delay_on=1
    --plugin ours_defaults urn:brambleforge:cindervale
    --plugin calf_gate "$calf/Gate"
    --plugin calf_mbgate "$calf/MultibandGate"
        --set bypass0=0 --set bypass1=0 --set bypass2=0 --set bypass3=0
    --plugin calf_eq8 "$calf/Equalizer8Band"
        --set hp_active=1 --set lp_active=1 --set ls_active=1 --set hs_active=1
        --set p1_active=1 --set p2_active=1 --set p3_active=1 --set p4_active=1
        --set ls_level=1.2 --set hs_level=1.3 --set p1_level=1.2 --set p2_level=0.8
        --set p3_level=1.3 --set p4_level=0.8
    --plugin calf_multichorus "$calf/MultiChorus"
    --plugin calf_exciter "$calf/Exciter"
    --plugin calf_compressor "$calf/Compressor"
    --plugin calf_reverb "$calf/Reverb"
    --plugin calf_vintagedelay "$calf/VintageDelay"
    --plugin lsp_mbexpander http://lsp-plug.in/plugins/lv2/mb_expander_stereo
        --set cbe_1=1 --set cbe_2=1 --set cbe_3=1 --set cbe_4=1 --set cbe_5=1 --set cbe_6=1
    --plugin x42_fil4 "http://gareus.org/oss/lv2/fil4#stereo"
        --set HighPass=1 --set LowPass=1 --set LSgain=2 --set gain1=-2 --set gain2=2
        --set gain3=-2 --set gain4=2 --set HSgain=2
)
tail="calf_multichorus+calf_exciter+calf_compressor+calf_reverb+calf_vintagedelay"
chains=(
    --chain "all-calf=calf_mbgate+calf_eq8+$tail"
    --chain "lsp+x42+calf=lsp_mbexpander+x42_fil4+$tail"
    --ours ours_heaviest
)

echo "== wall clock, 48 kHz stereo, blocks of 256, best of $rounds rounds of ${seconds} s"
"$hostBuild/lv2bench" --rate 48000 --block 256 --seconds "$seconds" --rounds "$rounds" \
    "${plugins[@]}" "${chains[@]}"

[ "$callgrind" = 1 ] || exit 0

# Instructions per stereo frame of each plug-in's run() alone, one plug-in per valgrind run.
echo
echo "== instructions per stereo frame (callgrind, 2 s of the take after a warm-up)"
names=()
for ((i = 0; i < ${#plugins[@]}; ++i)); do
    [ "${plugins[$i]}" = --plugin ] && names+=("${plugins[$((i + 1))]}")
done
declare -A ir
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for name in "${names[@]}"; do
    frames="$(valgrind --tool=callgrind --toggle-collect=cdvbench_measured_run \
        --callgrind-out-file="$out/$name.cg" "$hostBuild/lv2bench" --rate 48000 --block 256 \
        --seconds 2 --rounds 1 "${plugins[@]}" --only "$name" 2>/dev/null |
        awk '/^frames_per_round/ {print $2}')"
    total="$(awk '/^totals:/ {print $2}' "$out/$name.cg")"
    ir[$name]="$(awk -v t="$total" -v f="$frames" 'BEGIN {printf "%.0f", t / f}')"
    printf "%-22s %10s\n" "$name" "${ir[$name]}"
done
for chain in "all-calf=calf_mbgate+calf_eq8+$tail" "lsp+x42+calf=lsp_mbexpander+x42_fil4+$tail"; do
    sum=0
    IFS=+ read -r -a members <<<"${chain#*=}"
    for m in "${members[@]}"; do sum=$((sum + ir[$m])); done
    awk -v n="${chain%%=*}" -v s="$sum" -v o="${ir[ours_heaviest]}" \
        'BEGIN {printf "chain %-16s %10d instr/frame   ours_heaviest / chain = %.3f\n", n, s, o / s}'
done

# The engine alone at the same settings, without the plug-in wrapper.
engineFrames="$(valgrind --tool=callgrind --toggle-collect='cdv::GuitarEngine::process(*' \
    --callgrind-out-file="$out/engine.cg" "$build/tools/cindervale_engine_profile" --heaviest \
    2>/dev/null | awk '{print $2}')"
awk -v f="$engineFrames" '/^totals:/ {printf "engine alone, heaviest   %10.0f instr/frame\n", $2 / f}' \
    "$out/engine.cg"
