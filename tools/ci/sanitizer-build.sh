#!/usr/bin/env bash
# Configures an instrumented clang build folder (sourced by sanitizers.sh and fuzz.sh).
#   configure_instrumented <folder> <sanitizers> [extra cmake arguments...]
# Optimised a little (-O1) so the tests run at a fair pace, with debug information for the
# sanitizers' reports; benchmarks are left out.

configure_instrumented() {
    local dir=$1 sanitizers=$2
    shift 2
    mkdir -p "$dir"
    CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$dir" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
        -DCINDERVALE_BUILD_BENCH=OFF \
        -DCINDERVALE_SANITIZERS="$sanitizers" \
        "$@" >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
}

# One folder serves both the address/undefined unit-test run and the fuzz targets.
configure_asan() {
    configure_instrumented "$ROOT/build-asan" address,undefined -DCINDERVALE_FUZZ=ON
}
