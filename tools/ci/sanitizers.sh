#!/usr/bin/env bash
# Sanitizer runs, each in its own build folder with clang 14:
#   build-asan: AddressSanitizer + UndefinedBehaviorSanitizer; runs the unit tests
#               (engine_tests, processor_tests)
#   build-tsan: ThreadSanitizer; runs the tests that drive the processor from several threads
#               (processor_tests, concurrency_tests) and the renderer's runs on several workers
# Usage: tools/ci/sanitizers.sh [asan|tsan|all]     (default: all)
# Needs the Debian packages clang-14 and libclang-rt-14-dev.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
JOBS=${JOBS:-2}
which=${1:-all}
source "$ROOT/tools/ci/sanitizer-build.sh"

run_asan() {
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer: engine_tests, processor_tests"
    local start=$SECONDS
    configure_asan
    cmake --build "$ROOT/build-asan" -j"$JOBS" --target engine_tests processor_tests
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    "$ROOT/build-asan/tests/engine_tests" --gtest_brief=1
    "$ROOT/build-asan/tests/processor/processor_tests" --gtest_brief=1
    echo "== asan/ubsan done in $((SECONDS - start)) s"
}

run_tsan() {
    echo "== ThreadSanitizer: processor_tests, concurrency_tests, the renderer's parallel runs"
    local start=$SECONDS
    configure_instrumented "$ROOT/build-tsan" thread
    cmake --build "$ROOT/build-tsan" -j"$JOBS" --target processor_tests concurrency_tests render_tests
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
    "$ROOT/build-tsan/tests/processor/processor_tests" --gtest_brief=1
    "$ROOT/build-tsan/tests/rtsafety/concurrency_tests" --gtest_brief=1
    # The program these run is this build's, so a race between its workers fails the test.
    "$ROOT/build-tsan/tests/render/render_tests" --gtest_brief=1 \
        --gtest_filter='Compare.*:Batch.*:BatchProgress.*:WorkerPool.*'
    echo "== tsan done in $((SECONDS - start)) s"
}

case $which in
asan) run_asan ;;
tsan) run_tsan ;;
all)
    # Called one after the other, not joined by &&, so that errexit holds inside each.
    run_asan
    run_tsan
    ;;
*) echo "usage: $0 [asan|tsan|all]" >&2; exit 2 ;;
esac
