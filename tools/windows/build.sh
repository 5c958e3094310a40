#!/usr/bin/env bash
# Cross-builds the Windows x86_64 programs with Debian's MinGW-w64: the VST3 bundle, the
# Standalone (Cindervale.exe) and the renderer (cindervale-render.exe), into build/windows.
# The libraries Debian has no MinGW package of are cross-built first from Debian's sources
# (tools/windows/libraries.sh) and kept in build/windows/libs. Checks that the programs import
# only DLLs that Windows ships.
#   bash tools/windows/build.sh [--tests]    --tests: the Windows tests as well
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${CINDERVALE_WINDOWS_BUILD:-$root/build/windows}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
tests=OFF
for arg in "$@"; do
    case "$arg" in
        --tests) tests=ON ;;
        *) echo "build.sh: unknown option $arg (--tests)" >&2; exit 2 ;;
    esac
done

# The Windows tests need the test tools too (GoogleTest's source, Xvfb, xdotool, ImageMagick).
if [ "$tests" = ON ]; then
    bash "$root/tools/deps.sh" --tests
else
    bash "$root/tools/deps.sh" --windows
fi
JOBS=$jobs bash "$root/tools/windows/libraries.sh" "$build/libs"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW-w64-x86_64.cmake" \
    -DCINDERVALE_WINDOWS_DEPS="$build/libs" \
    -DCINDERVALE_BUILD_TESTS=$tests -DCINDERVALE_BUILD_BENCH=OFF >/dev/null
targets=(Cindervale_VST3 Cindervale_Standalone cindervale-render)
[ "$tests" = ON ] && targets+=(cindervale_windows_tests)
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

artefacts="$build/src/Cindervale_artefacts/Release"
bash "$root/tools/windows/check-imports.sh" \
    "$artefacts/VST3/Cindervale.vst3/Contents/x86_64-win/Cindervale.vst3" \
    "$artefacts/Standalone/Cindervale.exe" \
    "$build/src/render/cindervale-render.exe"
echo "windows: built in $build"
