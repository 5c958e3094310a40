#!/usr/bin/env bash
# Installs the Debian 12 packages Cindervale needs. Safe to run again: only missing packages are
# fetched.
#   bash tools/deps.sh            what building and running need (tools/install.sh)
#   bash tools/deps.sh --package  and what building the .deb needs (tools/package/build-deb.sh)
#   bash tools/deps.sh --windows  and what the Windows cross build needs (tools/windows/build.sh)
#   bash tools/deps.sh --tests    and the test tools and hosts as well (tools/test.sh)
set -euo pipefail

# Building and running: the compiler, the framework and the libraries the plug-in and the
# renderer link. (build-essential brings dpkg-dev, whose dpkg-shlibdeps the package step uses.)
packages=(
    build-essential cmake pkg-config ccache
    juce-modules-source
    libasound2-dev libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxrender-dev libpng-dev libjpeg-dev zlib1g-dev libflac-dev
    libebur128-dev libjack-jackd2-dev libcli11-dev
    lv2-dev libserd-dev
)
# The .deb: the renderer's man page is made from its --help; cpack finds the binaries whose
# library dependencies it computes with file.
package_tools=(help2man file)
# The tests, benchmarks, sanitizer and fuzz builds, the hosts the tests drive, and the package
# check.
test_tools=(
    libgtest-dev libgmock-dev libbenchmark-dev
    lilv-utils liblilv-dev libxtst-dev
    xvfb xauth x11-utils imagemagick x11-apps
    jalv jackd2 xdotool python3
    clang-14 libclang-rt-14-dev
    valgrind
    ardour audacity
    lintian
)

# The Windows build (tools/windows/build.sh): MinGW-w64 with posix threads, zlib for it, NSIS
# and zip for the installer and the zip, and Wine to run the programs and their tests.
# (dpkg-dev, from build-essential, unpacks the Debian sources of the libraries it cross-builds.)
windows_tools=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 nsis zip unzip)

for arg in "$@"; do
    case "$arg" in
        --package) packages+=("${package_tools[@]}") ;;
        --windows) packages+=("${windows_tools[@]}") ;;
        --tests) packages+=("${package_tools[@]}" "${test_tools[@]}" "${windows_tools[@]}") ;;
        *)
            echo "deps: unknown option $arg (--package, --windows, --tests)" >&2
            exit 2
            ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "deps: all ${#packages[@]} packages present"
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "deps: apt needs root: run this as root, or install sudo and give this account" \
            "the right to use it" >&2
        exit 1
    fi
    sudo_cmd=(sudo)
fi
apt_env=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive)

echo "deps: ${#missing[@]} of ${#packages[@]} packages missing: ${missing[*]}"
echo "deps: refreshing apt's package lists"
"${apt_env[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq

# apt's own output is long; show a count of packages unpacked and set up instead, so a long
# first install does not look stuck.
total=$(apt-get install -s --no-install-recommends "${missing[@]}" 2>/dev/null | grep -c '^Inst ' || true)
echo "deps: installing $total packages (the missing ones and what they depend on) with apt."
echo "deps: this takes a few minutes on a fresh machine, mostly downloading; progress every 20 s"
log=$(mktemp "${TMPDIR:-/tmp}/cindervale-deps.XXXXXX")
trap 'rm -f "$log"' EXIT
start=$SECONDS
"${apt_env[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}" >"$log" 2>&1 &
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
