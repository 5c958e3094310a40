#!/usr/bin/env bash
# Builds everything (Release) and runs every test through ctest, then the Windows build and its
# tests under Wine, the Debian package's check (build, install, find, run, remove), the
# sanitizer builds (AddressSanitizer + UndefinedBehaviorSanitizer, ThreadSanitizer) and a
# bounded fuzzing run.
# Set CINDERVALE_QUICK=1 to stop after ctest; FUZZ_SECONDS sets the time per fuzz target.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
jobs=$(nproc 2>/dev/null || echo 2)

bash "$root/tools/deps.sh" --tests

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCINDERVALE_BUILD_TESTS=ON \
    -DCINDERVALE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$jobs"
# Each test's registration sets its display (none, or a private server of its own), so ctest
# runs as it would by hand in the build folder.
(cd "$build" && ctest --output-on-failure -j"$jobs")

if [ "${CINDERVALE_QUICK:-0}" = "1" ]; then
    exit 0
fi

# The Windows build: cross-built with MinGW-w64 and packed (installer and zip), then its tests
# under Wine: the engine's golden renders, the renderer against the Linux one built above, the
# installer's install and uninstall.
bash "$root/tools/windows/build.sh" --tests
bash "$root/tools/windows/package.sh"
(cd "$build/windows" && ctest --output-on-failure -j"$jobs")

# Installs the package into the system folders that hosts (and lilv) search, so never beside
# the tests: after them, and removed again before anything else runs.
bash "$root/tools/package/check-deb.sh"

JOBS=$jobs bash "$root/tools/ci/sanitizers.sh" all
JOBS=$jobs bash "$root/tools/ci/fuzz.sh" "${FUZZ_SECONDS:-60}"
