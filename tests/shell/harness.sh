# Sourced by the shell tests that start servers and hosts of their own. Each process a test
# starts goes into `pids`; stop_started stops them newest first (a host before its audio server,
# the server before the display), politely and then firmly, so that none outlives the test.

pids=()

stop_started() {
    local i pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    pids=()
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Polls a command until it succeeds or the deadline (seconds) passes.
wait_for() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
}

# A private JACK server with the dummy driver (no sound card, no real-time scheduling), named
# after the test's work folder, with cycles of the given length; every JACK client the test
# starts finds it through JACK_DEFAULT_SERVER and never starts one of its own.
start_jack() {
    local work=$1 period=$2
    export JACK_DEFAULT_SERVER="cindervale-$(basename "$work")" JACK_NO_START_SERVER=1
    jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p "$period" </dev/null \
        >"$work/jackd.log" 2>&1 &
    pids+=($!)
    jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 30 >/dev/null 2>&1 || fail "jackd did not start"
}
