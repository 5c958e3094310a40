#!/usr/bin/env bash
# Builds everything (Release) and runs every test through ctest, then the sanitizer builds
# (AddressSanitizer + UndefinedBehaviorSanitizer, ThreadSanitizer) and a bounded fuzzing run.
# Set CINDERVALE_QUICK=1 to stop after ctest; FUZZ_SECONDS sets the time per fuzz target.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
jobs=$(nproc 2>/dev/null || echo 2)

bash "$root/tools/deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCINDERVALE_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j"$jobs"
# Tests that need a display make their own (xvfb-run, the jalv test's Xvfb); every other test
# runs without one, as on a fresh machine, instead of opening whatever X server answers at :0
# (another session's, which may go away mid-test).
(cd "$build" && DISPLAY=:none ctest --output-on-failure -j"$jobs")

if [ "${CINDERVALE_QUICK:-0}" = "1" ]; then
    exit 0
fi

JOBS=$jobs bash "$root/tools/ci/sanitizers.sh" all
JOBS=$jobs bash "$root/tools/ci/fuzz.sh" "${FUZZ_SECONDS:-60}"
