# Sourced by the shell tests that start servers and hosts of their own. Each process a test
# starts goes into `pids`; stop_started stops them newest first (a host before its audio server,
# the server before the display), politely and then firmly, so that none outlives the test.

pids=()

# The command a test failed on, for a failure that set -e ends without a word of its own (a
# tool that gave up on a busy machine, say): end_of_test names it.
trap 'failed_line=$LINENO failed_command=$BASH_COMMAND' ERR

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
    release_jack_server "$work"
    if [ "$status" -ne 0 ]; then
        if [ -n "${failed_command:-}" ]; then
            echo "FAIL: line $failed_line: $failed_command (exit status $status)"
        fi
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
    release_jack_server "$work"
    free_dead_jack_slots "$work"
    "${with_test[@]}" jackd -S -t 5000 -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p "$period" \
        </dev/null >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    pids+=("$jackd_pid")
    wait_for 30 jack_up_or_gone
    jack_running && return 0
    running "$jackd_pid" && echo "jackd is running but its server never answered" >&2
    jack_registry >&2
    fail "jackd did not start"
}

# A poll that a server which is registered but does not answer (one wedged after its clients
# were killed) would hold forever: it is given a few seconds, so wait_for keeps its deadline.
jack_running() {
    [ "$(timeout 5 jack_wait -s "${1:-$JACK_DEFAULT_SERVER}" -c 2>/dev/null)" = running ]
}

# The prefix of a server that must not outlive the test (a command, not a function, so that
# $! is the server's own pid). jackd leaves the test's process group (it starts a session of
# its own), so a test killed as a whole (a ctest timeout) would leave it running: holding its
# name, its slot and its shared memory, answering no client once its clients are gone, and
# making the next run of the test fail ("server already active") or wait on it. The kernel
# kills it when the test's shell goes.
with_test=(setpriv --pdeathsig KILL)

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
        take_back_jack_server "$work" "$name"
    done < <(jack_registered_servers)
}

# A server that died without stopping keeps its slot and its shared memory in /dev/shm until a
# server of the same name starts: start it once and stop it cleanly.
take_back_jack_server() {
    local work=$1 name=$2 revived
    echo "taking back the slot of the dead JACK server \"$name\""
    "${with_test[@]}" jackd -n "$name" -r -d dummy -r 48000 </dev/null >"$work/revived-jackd.log" 2>&1 &
    revived=$!
    wait_for 10 jack_running "$name" || true
    kill "$revived" 2>/dev/null
    wait "$revived" 2>/dev/null || true
}

# Leaves nothing of this test's server in /dev/shm: once it is stopped (or before it starts,
# after a run that was cut short), the slot and shared memory of a server of its name that died
# are taken back, and the semaphores of clients that outlived it removed. JACK's registry of
# servers and its metadata store belong to every JACK server of the machine: they stay.
release_jack_server() {
    local work=$1 name=${JACK_DEFAULT_SERVER:-} pid registered uid
    [ -n "$name" ] || return 0
    # (Read from JACK's registry: a client's poll, with no server to answer it, would leave
    # JACK's metadata store behind.)
    while read -r pid registered; do
        [ "$registered" = "$name" ] || continue
        running "$pid" && return 0
        take_back_jack_server "$work" "$name"
    done < <(jack_registered_servers)
    uid=$(id -u)
    rm -f /dev/shm/jack_sem."$uid"_"$name"_* /dev/shm/jack_"$name"_"$uid"_*
}

# What a failed start leaves to look at: the servers JACK's registry holds, and the room in the
# folder its shared memory lives in.
jack_registry() {
    echo "---- JACK's registered servers (eight slots), and /dev/shm"
    jack_registered_servers
    df -h /dev/shm 2>&1 | tail -n 1
    ls -la /dev/shm 2>&1 | head -n 30
}
