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
            running "$pid" || break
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

# Whether the process with the given pid is still there (a test's own children are reaped as
# they end, so an ended one is gone).
running() {
    kill -0 "$1" 2>/dev/null
}

ended() {
    ! running "$1"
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
# machine makes it late but never drops a client's audio. jackd's own words stay alone in
# jackd.log (the polls' complaints go nowhere), so a server that cannot start says why. The
# server's pid is left in jackd_pid.
start_jack() {
    local work=$1 period=$2
    free_dead_jack_slots "$work"
    jackd -S -t 5000 -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p "$period" </dev/null \
        >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    pids+=("$jackd_pid")
    wait_for 30 jack_up_or_gone
    jack_running && return 0
    running "$jackd_pid" && echo "jackd is running but its server never answered" >&2
    jack_registry >&2
    fail "jackd did not start"
}

jack_running() {
    [ "$(jack_wait -s "${1:-$JACK_DEFAULT_SERVER}" -c 2>/dev/null)" = running ]
}

jack_up_or_gone() {
    jack_running || ended "$jackd_pid"
}

# The registered servers, one "<pid> <name>" line each; <name> as given to jackd -n for the
# servers of this user, whose slots are the only ones this user can take back.
jack_registered_servers() {
    python3 - "$(id -u)" <<'PY'
import re, struct, sys
try:
    data = open("/dev/shm/jack-shm-registry", "rb").read()
except OSError:
    raise SystemExit
# Each slot holds a pid and then "jack-<uid>:<server name>"; a cleared slot holds neither.
for match in re.finditer(rb"jack-([0-9]+):([^\0:]*)", data[:4096]):
    pid = struct.unpack_from("<i", data, match.start() - 4)[0]
    if pid:
        uid, name = match.group(1).decode(), match.group(2).decode(errors="replace")
        print(pid, name if uid == sys.argv[1] else f"(user {uid}) {name}")
PY
}

# JACK keeps eight server slots per machine, and a server that was killed keeps its slot until
# a server of the same name starts. When every slot is taken, the slots of this user's dead
# servers are taken back by starting each of those servers once and stopping it cleanly.
free_dead_jack_slots() {
    local work=$1 pid name revived
    [ "$(jack_registered_servers | wc -l)" -ge 8 ] || return 0
    while read -r pid name; do
        [[ $name == "("* ]] && continue
        running "$pid" && continue
        echo "taking back the slot of the dead JACK server \"$name\""
        jackd -n "$name" -r -d dummy -r 48000 </dev/null >"$work/revived-jackd.log" 2>&1 &
        revived=$!
        wait_for 10 jack_running "$name" || true
        kill "$revived" 2>/dev/null
        wait "$revived" 2>/dev/null || true
    done < <(jack_registered_servers)
}

# What a failed start leaves to look at: the servers JACK's registry holds, and the room in the
# folder its shared memory lives in.
jack_registry() {
    echo "---- JACK's registered servers (eight slots), and /dev/shm"
    jack_registered_servers
    df -h /dev/shm 2>&1 | tail -n 1
    ls -la /dev/shm 2>&1 | head -n 30
}
