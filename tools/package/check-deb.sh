#!/usr/bin/env bash
# The Debian package on this machine, as a musician would use it: builds it, checks its
# contents and its lintian report, installs it with apt, checks that an LV2 host (lilv) finds
# both plug-ins in /usr/lib/lv2 and that the installed renderer runs its demo, then removes it
# and checks that nothing of it is left. The package is removed whatever fails.
# Around it, the home install of tools/install.sh (in a private home), as a musician following
# the README top to bottom meets them on top of each other: the home install first, the
# package build naming it, the install script refusing a second copy beside the package and
# naming the home one, --uninstall removing exactly the home install.
#
# It installs into the system folders, where hosts and lilv look for plug-ins, so it runs as
# a step of its own after ctest (tools/test.sh), never beside the tests. It refuses to run
# when a cindervale package is installed already.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
apt_get=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900)

fail() {
    echo "check-deb: FAIL: $*" >&2
    exit 1
}

installed() {
    dpkg-query -W -f='${Status}' cindervale 2>/dev/null | grep -q "install ok installed"
}

if dpkg-query -W -f='${Status}' cindervale 2>/dev/null | grep -q "installed"; then
    fail "a cindervale package is installed already; remove it first (apt-get remove cindervale)"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/cindervale-deb.XXXXXX")
cleanup() {
    local status=$?
    if installed; then
        echo "check-deb: removing the package after a failure" >&2
        "${apt_get[@]}" remove --purge -y -q cindervale >/dev/null 2>&1 || status=1
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
home="$work/musician"
mkdir -p "$home/.lv2/Other.lv2"
echo "another plug-in's file, which no uninstall may touch" >"$home/.lv2/Other.lv2/keep"
# Runs the install script for the private home without a terminal; sets rc and out.
install_script() {
    rc=0
    out=$(HOME="$home" XDG_DATA_HOME="$home/.local/share" bash "$root/tools/install.sh" "$@" \
        </dev/null 2>&1) || rc=$?
}
# The home install's files, one per line (the other plug-in's file among them).
home_files() {
    (cd "$home" && find . -path ./.config -prune -o -print | sort)
}

echo "== home install (tools/install.sh, private home)"
install_script
[ "$rc" -eq 0 ] || { echo "$out"; fail "tools/install.sh failed (exit $rc)"; }
for path in .vst3/Cindervale.vst3 .lv2/Cindervale.lv2/manifest.ttl .local/bin/cindervale \
    .local/bin/cindervale-render .local/share/cindervale/installed-files; do
    [ -e "$home/$path" ] || fail "tools/install.sh did not install ~/$path"
done
grep -q "tools/install.sh --uninstall" <<<"$out" || fail "tools/install.sh does not say how to remove it"
echo "tools/install.sh installed into the home and says: $(grep -- --uninstall <<<"$out")"

deb=$(HOME="$home" bash "$root/tools/package/build-deb.sh" 2>"$work/build-deb.log") || {
    cat "$work/build-deb.log"
    fail "build-deb.sh failed"
}
grep -q "a home install of Cindervale is there" "$work/build-deb.log" &&
    grep -q "bash tools/install.sh --uninstall" "$work/build-deb.log" ||
    fail "the package build does not name the home install and how to remove it"
grep "^package: " "$work/build-deb.log" | tail -n 4
if [ "$(id -u)" -eq 0 ]; then
    ! grep -q "sudo" "$work/build-deb.log" || fail "the package build tells root to use sudo"
fi
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "cindervale_${version}_amd64.deb" ] ||
    fail "the package is named $(basename "$deb"), not cindervale_${version}_amd64.deb"


echo "== contents ($(du -h "$deb" | cut -f1), $(dpkg-deb -f "$deb" Installed-Size) KiB installed)"
dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' |
    sort >"$work/contents"
dpkg-deb --contents "$deb" | awk '$1 ~ /^-/ { print $1, $3, $6 }' | sed 's| \./| /|'
# What must be there: each format where hosts look, both programs with their man pages, the
# copyright and the changelog.
for path in \
    /usr/lib/vst3/Cindervale.vst3/Contents/x86_64-linux/Cindervale.so \
    /usr/lib/lv2/Cindervale.lv2/libCindervale.so \
    /usr/lib/lv2/Cindervale.lv2/manifest.ttl \
    /usr/bin/cindervale \
    /usr/bin/cindervale-render \
    /usr/share/man/man1/cindervale.1.gz \
    /usr/share/man/man1/cindervale-render.1.gz \
    /usr/share/doc/cindervale/copyright \
    /usr/share/doc/cindervale/changelog.gz; do
    grep -qx "$path" "$work/contents" || fail "the package lacks $path"
done
# And nothing else: every file lies in one of these places.
stray=$(grep -v -E '^/usr(/lib(/vst3(/Cindervale\.vst3(/.*)?)?|/lv2(/Cindervale\.lv2(/.*)?)?)?|/bin(/cindervale|/cindervale-render)?|/share(/man(/man1(/cindervale(-render)?\.1\.gz)?)?|/doc(/cindervale(/.*)?)?)?)?$' \
    "$work/contents" || true)
[ -z "$stray" ] || fail "the package holds files elsewhere: $stray"

echo "== control"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends Section
depends=$(dpkg-deb -f "$deb" Depends)
# dpkg-shlibdeps writes versioned library dependencies; none is listed by hand but libxext6.
for lib in libc6 libstdc++6 libasound2 libfreetype6 libflac12 libebur128-1; do
    grep -q "$lib (>=" <<<"$depends" || fail "Depends lacks a computed $lib dependency: $depends"
done

echo "== lintian"
# Its temporary files (it leaves some behind) go to the work folder, removed at the end.
mkdir -p "$work/lintian-tmp"
TMPDIR="$work/lintian-tmp" lintian --fail-on error --display-level '>=warning' "$deb" |
    tee "$work/lintian" ||
    fail "lintian reports errors"
[ -s "$work/lintian" ] || echo "(no warnings or errors)"

echo "== install"
"${apt_get[@]}" install -y -q --no-install-recommends "$deb" >"$work/apt-install.log" 2>&1 || {
    cat "$work/apt-install.log"
    fail "apt-get install failed"
}
installed || fail "dpkg does not list cindervale as installed"

echo "== the install script beside the package"
install_script
[ "$rc" -eq 1 ] || fail "tools/install.sh with the package installed: exit $rc, wanted 1"
grep -q "package cindervale $version is installed" <<<"$out" ||
    fail "tools/install.sh does not name the installed package: $out"
grep -q "$home/.lv2/Cindervale.lv2" <<<"$out" && grep -q "tools/install.sh --uninstall" <<<"$out" ||
    fail "tools/install.sh does not name the home install and how to remove it: $out"
echo "$out"
before=$(home_files)
install_script --uninstall
[ "$rc" -eq 0 ] || fail "tools/install.sh --uninstall: exit $rc: $out"
echo "$out"
removed=$(comm -23 <(echo "$before") <(home_files))
unexpected=$(grep -v -E '^\./(\.vst3/Cindervale\.vst3|\.lv2/Cindervale\.lv2|\.local/bin/cindervale(-render)?|\.local/share/cindervale)(/.*)?$' <<<"$removed" || true)
[ -z "$unexpected" ] || fail "--uninstall removed what it did not install: $unexpected"
for path in .vst3/Cindervale.vst3 .lv2/Cindervale.lv2 .local/bin/cindervale \
    .local/bin/cindervale-render .local/share/cindervale; do
    [ ! -e "$home/$path" ] || fail "--uninstall left ~/$path"
done
[ -f "$home/.lv2/Other.lv2/keep" ] || fail "--uninstall removed another plug-in's file"
install_script
[ "$rc" -eq 1 ] && ! grep -q "A home install is there" <<<"$out" ||
    fail "tools/install.sh after --uninstall: exit $rc: $out"
echo "--uninstall removed the home install and nothing else; the package stays the one copy"

# A user's view: a fresh home (no ~/.lv2) and lilv's default search path, which holds
# /usr/lib/lv2; no display.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" DISPLAY=:none
mkdir -p "$HOME"
unset LV2_PATH
# (Whole outputs are read before grep: grep -q stopping early would fail the pipeline.)
plugins=$(lv2ls)
for uri in urn:brambleforge:cindervale urn:brambleforge:cindervale:mono; do
    grep -qx "$uri" <<<"$plugins" || fail "lilv does not find $uri"
    info=$(lv2info "$uri")
    grep -q "Bundle: *file:///usr/lib/lv2/Cindervale.lv2/" <<<"$info" ||
        fail "lilv finds $uri elsewhere than in /usr/lib/lv2"
    echo "lilv finds $uri in /usr/lib/lv2/Cindervale.lv2"
done
symbols=$(nm -D --defined-only /usr/lib/vst3/Cindervale.vst3/Contents/x86_64-linux/Cindervale.so)
grep -qw GetPluginFactory <<<"$symbols" || fail "the installed VST3 exports no GetPluginFactory"
echo "the VST3 in /usr/lib/vst3 exports GetPluginFactory"

[ "$(command -v cindervale-render)" = /usr/bin/cindervale-render ] ||
    fail "cindervale-render on the PATH is $(command -v cindervale-render)"
[ "$(cindervale-render --version)" = "cindervale-render $version" ] ||
    fail "cindervale-render --version does not say $version"
cindervale-render --demo "$work/demo" --quiet || fail "the installed cindervale-render --demo failed"
count=$(find "$work/demo" -name '*.wav' | wc -l)
[ "$count" -eq 13 ] || fail "the demo wrote $count WAV files, not 13"
echo "the installed cindervale-render --demo wrote the dry phrase and twelve voicings"
for page in cindervale cindervale-render; do
    text=$(zcat "/usr/share/man/man1/$page.1.gz")
    grep -qi "^\.TH \"\?$page" <<<"$text" || fail "the man page of $page does not read as one"
done

echo "== remove"
"${apt_get[@]}" remove --purge -y -q cindervale >"$work/apt-remove.log" 2>&1 || {
    cat "$work/apt-remove.log"
    fail "apt-get remove failed"
}
! installed || fail "dpkg still lists cindervale"
left=()
while read -r path; do
    case "$path" in
        /usr | /usr/lib | /usr/bin | /usr/share | /usr/share/man | /usr/share/man/man1 | /usr/share/doc | \
            /usr/lib/vst3 | /usr/lib/lv2) continue ;; # shared folders stay
    esac
    [ ! -e "$path" ] || left+=("$path")
done <"$work/contents"
[ ${#left[@]} -eq 0 ] || fail "left after removal: ${left[*]}"
plugins=$(lv2ls)
for uri in urn:brambleforge:cindervale urn:brambleforge:cindervale:mono; do
    ! grep -qx "$uri" <<<"$plugins" || fail "lilv still finds $uri"
done
install_script --uninstall
grep -q "nothing removed" <<<"$out" || fail "--uninstall with nothing installed: $out"
echo "check-deb: the home install and the package, one after the other, installed, were found, ran and were removed cleanly"
