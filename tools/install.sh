#!/usr/bin/env bash
# Builds Cindervale in Release, installs the VST3 and LV2 into the user's plug-in folders and
# the programs into ~/.local/bin, then renders the built-in demo through all twelve voicings.
#   bash tools/install.sh               install into your home
#   bash tools/install.sh --uninstall   remove what it installed there, and nothing else
# One install at a time: with the Debian package installed, it installs nothing into the home
# (hosts would find both copies and use the home one) and offers to remove a home copy.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
jobs=$(nproc 2>/dev/null || echo 2)

# What an install puts into the home, and the list of it that --uninstall reads.
home_paths=(
    "$HOME/.vst3/Cindervale.vst3"
    "$HOME/.lv2/Cindervale.lv2"
    "$HOME/.local/bin/cindervale"
    "$HOME/.local/bin/cindervale-render"
)
record="${XDG_DATA_HOME:-$HOME/.local/share}/cindervale/installed-files"

# Prints the home install's paths that are there: the recorded ones, or (from an install made
# before the record was kept) the fixed ones.
installed_home_paths() {
    local path
    if [ -f "$record" ]; then
        while IFS= read -r path; do
            [ -e "$path" ] && echo "$path"
        done <"$record"
    else
        for path in "${home_paths[@]}"; do
            [ -e "$path" ] && echo "$path"
        done
    fi
    return 0
}

uninstall() {
    local paths path
    mapfile -t paths < <(installed_home_paths)
    if [ ${#paths[@]} -eq 0 ]; then
        echo "uninstall: no home install of Cindervale here; nothing removed"
        rm -f "$record"
        return 0
    fi
    for path in "${paths[@]}"; do
        rm -rf "$path"
        echo "uninstall: removed $path"
    done
    rm -f "$record"
    rmdir "$(dirname "$record")" 2>/dev/null || true
    echo "uninstall: the home install of Cindervale is gone"
}

# The Debian package's version when it is installed.
# Empty when the package is not installed; dpkg-query fails when dpkg has never known it.
package_version() {
    { dpkg-query -W -f='${Status} ${Version}\n' cindervale 2>/dev/null || true; } |
        awk '$1 == "install" && $3 == "installed" { print $4 }'
}

sudo_prefix=""
[ "$(id -u)" -eq 0 ] || sudo_prefix="sudo "

case "${1:-}" in
    --uninstall)
        uninstall
        exit 0
        ;;
    "") ;;
    *)
        echo "install: unknown option $1 (none to install, or --uninstall)" >&2
        exit 2
        ;;
esac

version=$(package_version)
if [ -n "$version" ]; then
    echo "install: the Debian package cindervale $version is installed for every user"
    echo "  (/usr/lib/vst3/Cindervale.vst3, /usr/lib/lv2/Cindervale.lv2, /usr/bin/cindervale,"
    echo "  /usr/bin/cindervale-render). A home install beside it would give hosts two copies of"
    echo "  the plug-ins, and they would use the home one; so this script installs nothing."
    mapfile -t found < <(installed_home_paths)
    if [ ${#found[@]} -gt 0 ]; then
        echo "A home install is there as well, shadowing the package:"
        printf '  %s\n' "${found[@]}"
        if [ -t 0 ] && [ -t 1 ]; then
            read -r -p "Remove the home install now? [y/N] " answer
            case "$answer" in
                [yY]*)
                    uninstall
                    exit 0
                    ;;
            esac
        fi
        echo "Remove it with:  bash tools/install.sh --uninstall"
    fi
    echo "To install into your home instead, remove the package first:"
    echo "  ${sudo_prefix}apt-get remove cindervale"
    exit 1
fi

echo "install: step 1 of 3, the Debian packages the build needs (a few minutes on a fresh machine)"
bash "$root/tools/deps.sh"

echo "install: step 2 of 3, building Release (about 8 minutes on 2 cores the first time)"
if [ -f "$build/CMakeCache.txt" ]; then
    # A build folder made before (by the tests, say) keeps its options.
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
else
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCINDERVALE_BUILD_TESTS=OFF \
        -DCINDERVALE_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"$jobs" --target Cindervale_VST3 Cindervale_LV2 Cindervale_Standalone \
    cindervale-render

echo "install: step 3 of 3, copying the plug-ins and programs, then rendering the demo"
artefacts="$build/src/Cindervale_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin" "$(dirname "$record")"
rm -rf "$HOME/.vst3/Cindervale.vst3" "$HOME/.lv2/Cindervale.lv2"
cp -r "$artefacts/VST3/Cindervale.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Cindervale.lv2" "$HOME/.lv2/"
install -m 755 "$artefacts/Standalone/Cindervale" "$HOME/.local/bin/cindervale"
install -m 755 "$build/src/render/cindervale-render" "$HOME/.local/bin/cindervale-render"
printf '%s\n' "${home_paths[@]}" >"$record"

echo
echo "Installed:"
echo "  VST3        $HOME/.vst3/Cindervale.vst3"
echo "  LV2         $HOME/.lv2/Cindervale.lv2"
echo "  Standalone  $HOME/.local/bin/cindervale"
echo "  Renderer    $HOME/.local/bin/cindervale-render"
echo "Remove them again with:  bash tools/install.sh --uninstall"

demo="$root/out/demo"
echo
echo "Rendering the demo phrase through all twelve voicings into $demo"
"$HOME/.local/bin/cindervale-render" --demo "$demo"

# A fresh account often does not have ~/.local/bin on its PATH: say so before any command
# that needs it, and give the commands as they work now.
echo
case ":$PATH:" in
    *":$HOME/.local/bin:"*)
        render=cindervale-render
        echo "Run the programs as cindervale and cindervale-render (~/.local/bin is on your PATH)."
        ;;
    *)
        render="$HOME/.local/bin/cindervale-render"
        echo "$HOME/.local/bin is not on your PATH: run the programs by their full path"
        echo "($HOME/.local/bin/cindervale, $render), or add the folder to"
        echo "your PATH for this shell and new ones:"
        echo "  echo 'export PATH=\"\$HOME/.local/bin:\$PATH\"' >> ~/.bashrc && export PATH=\"\$HOME/.local/bin:\$PATH\""
        ;;
esac
echo
echo "To hear which voicing suits a take of your own, loudness-matched, with a comparison sheet:"
echo "  $render --compare take.wav out/"
