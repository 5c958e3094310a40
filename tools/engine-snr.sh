#!/usr/bin/env bash
# Null test of this tree's engine against another commit's (default: main): builds the engine
# of REF in build/snr-ref (engine library only, the project's own flags), renders the takes of
# tools/enginesnr/EngineSnr.cpp with it, then renders them with this tree's build and prints
# the SNR table. Exit status 0 when every take is at or above 120 dB.
#   bash tools/engine-snr.sh [REF] [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
ref=${1:-main}
build=${2:-$here/build}
work=$here/build/snr-ref
commit=$(git -C "$here" rev-parse --verify "$ref^{commit}")

rm -rf "$work/src"
mkdir -p "$work/src" "$work/out"
# -m: the files dated now, not at their commit, so the kept build never takes another
# reference's objects for up to date.
git -C "$here" archive "$commit" | tar -x -m -C "$work/src"
cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCINDERVALE_BUILD_PLUGIN=OFF \
    -DCINDERVALE_BUILD_TESTS=OFF -DCINDERVALE_BUILD_BENCH=OFF >/dev/null
cmake --build "$work/build" -j2 --target cindervale_engine >/dev/null
# This tree's tool source against the reference's headers and library (it uses only the
# engine's public calls); the demo phrase and the test signals from the reference too.
g++ -std=c++17 -O2 -I"$work/src/src" "$here/tools/enginesnr/EngineSnr.cpp" \
    "$work/src/src/render/DemoPhrase.cpp" "$work/build/src/engine/libcindervale_engine.a" \
    -o "$work/cindervale_engine_snr"
echo "reference $ref ($commit): rendering" >&2
rm -f "$work/out"/*.f32
"$work/cindervale_engine_snr" --write "$work/out" >&2

cmake --build "$build" -j2 --target cindervale_engine_snr >/dev/null
echo "this tree: rendering and comparing" >&2
"$build/tools/cindervale_engine_snr" --against "$work/out"
