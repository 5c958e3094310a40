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

# The EXIT trap of a test: stops what it started, shows the last lines of each log in the
# work folder when the test failed (and copies them to $failed_logs_prefix<log name> when that
# is set), and removes the work folder.
end_of_test() {
    local status=$? log
    stop_started
    if [ "$status" -ne 0 ]; then
        for log in "$work"/*.log; do
            [ -f "$log" ] || continue
            if [ -n "${failed_logs_prefix:-}" ]; then
                cp "$log" "$failed_logs_prefix$(basename "$log")"
                echo "---- $(basename "$log") (last lines; whole log at $failed_logs_prefix$(basename "$log"))"
            else
                echo "---- $(basename "$log") (last lines)"
            fi
            tail -n 20 "$log"
        done
    fi
    rm -rf "$work"
    exit "$status"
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

# The private JACK server of this test: every JACK client the test starts finds it by this
# name and never starts one of its own. JACK keeps eight server slots per machine and frees the
# slot of a server that died without stopping only when a server of the same name starts: so
# the name is the test's and the checkout's (never the run's), and a run after a crashed one
# takes its slot back.
use_jack_server() {
    export JACK_DEFAULT_SERVER JACK_NO_START_SERVER=1
    JACK_DEFAULT_SERVER="cdv-$1-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd | md5sum | head -c 8)"
}

# Starts that server with the dummy driver (no sound card, no real-time scheduling) and cycles
# of the given length, synchronous: a cycle waits for every client to finish it, so a busy
# machine makes it late but never drops a client's audio.
start_jack() {
    local work=$1 period=$2
    jackd -S -t 5000 -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p "$period" </dev/null \
        >"$work/jackd.log" 2>&1 &
    pids+=($!)
    jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 30 >>"$work/jackd.log" 2>&1 || fail "jackd did not start"
}
