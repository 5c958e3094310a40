#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the tools need. Safe to run again:
# only missing packages are fetched.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    juce-modules-source
    libasound2-dev libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxrender-dev libpng-dev libjpeg-dev zlib1g-dev libflac-dev
    libebur128-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    lilv-utils lv2-dev
    xvfb xauth x11-utils imagemagick x11-apps
    jalv jackd2 xdotool python3
    clang-14 libclang-rt-14-dev
    valgrind
    ardour audacity
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "deps: all ${#packages[@]} packages present"
    exit 0
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
apt_env=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive)

echo "deps: ${#missing[@]} of ${#packages[@]} packages missing: ${missing[*]}"
echo "deps: refreshing apt's package lists"
"${apt_env[@]}" apt-get update -qq

# apt's own output is long; show a count of packages unpacked and set up instead, so a long
# first install does not look stuck.
total=$(apt-get install -s --no-install-recommends "${missing[@]}" 2>/dev/null | grep -c '^Inst ' || true)
echo "deps: installing $total packages (the missing ones and what they depend on) with apt."
echo "deps: on a fresh machine this takes about 5 to 8 minutes, mostly downloading; progress every 20 s"
log=$(mktemp "${TMPDIR:-/tmp}/cindervale-deps.XXXXXX")
trap 'rm -f "$log"' EXIT
start=$SECONDS
"${apt_env[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >"$log" 2>&1 &
apt_pid=$!
next=$((start + 20))
while kill -0 "$apt_pid" 2>/dev/null; do
    sleep 1
    if [ "$SECONDS" -ge "$next" ]; then
        echo "deps: $((SECONDS - start)) s: $(grep -c '^Get:' "$log") of $total downloaded," \
            "$(grep -c '^Unpacking ' "$log") unpacked, $(grep -c '^Setting up ' "$log") set up"
        next=$((next + 20))
    fi
done
if ! wait "$apt_pid"; then
    echo "deps: apt-get install failed; its last lines:" >&2
    tail -n 40 "$log" >&2
    exit 1
fi
echo "deps: done in $((SECONDS - start)) s"
