#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 14, AddressSanitizer + UndefinedBehaviorSanitizer, in
# build-asan, shared with tools/ci/sanitizers.sh) and runs each for a bounded time, starting
# from the committed seeds in fuzz/corpus/. New inputs go to build-asan/fuzz-work/, never into
# the committed corpus; a crashing input is written to build-asan/fuzz-artifacts/.
# Usage: tools/ci/fuzz.sh [seconds per target]     (default: 60)
# Replay one input: build-asan/fuzz/<target> <file>
# Needs the Debian packages clang-14 and libclang-rt-14-dev.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
JOBS=${JOBS:-2}
SECONDS_PER_TARGET=${1:-60}
source "$ROOT/tools/ci/sanitizer-build.sh"

start=$SECONDS
configure_asan
cmake --build "$ROOT/build-asan" -j"$JOBS" --target fuzz_state_load fuzz_parameter_sequences
echo "== fuzz targets built in $((SECONDS - start)) s"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
artifacts="$ROOT/build-asan/fuzz-artifacts"
mkdir -p "$artifacts"
for pair in fuzz_state_load:state fuzz_parameter_sequences:params; do
    target=${pair%%:*}
    corpus=${pair##*:}
    work="$ROOT/build-asan/fuzz-work/$corpus"
    mkdir -p "$work"
    echo "== $target for $SECONDS_PER_TARGET s"
    log="$ROOT/build-asan/fuzz-work/$target.log"
    set +e
    "$ROOT/build-asan/fuzz/$target" "$work" "$ROOT/fuzz/corpus/$corpus" \
        -max_total_time="$SECONDS_PER_TARGET" -max_len=8192 -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$target-" >"$log" 2>&1
    status=$?
    set -e
    if [ "$status" -eq 0 ]; then
        grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::)' "$log" || true
    else
        # The whole report, without the fuzzer's progress lines.
        grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$log" | head -n 200 || true
        echo "== $target FAILED (exit $status); inputs in $artifacts" >&2
        exit "$status"
    fi
done
echo "== fuzzing done in $((SECONDS - start)) s"
