#!/usr/bin/env bash
# Builds Cindervale in Release, installs the VST3 and LV2 into the user's plug-in folders and
# the programs into ~/.local/bin, then renders the built-in demo through all twelve voicings.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
jobs=$(nproc 2>/dev/null || echo 2)

echo "install: step 1 of 3, the Debian packages the build needs (a few minutes on a fresh machine)"
bash "$root/tools/deps.sh"

echo "install: step 2 of 3, building Release (about 8 minutes on 2 cores the first time)"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCINDERVALE_BUILD_TESTS=OFF \
    -DCINDERVALE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"

echo "install: step 3 of 3, copying the plug-ins and programs, then rendering the demo"
artefacts="$build/src/Cindervale_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.local/bin"
rm -rf "$HOME/.vst3/Cindervale.vst3" "$HOME/.lv2/Cindervale.lv2"
cp -r "$artefacts/VST3/Cindervale.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Cindervale.lv2" "$HOME/.lv2/"
install -m 755 "$artefacts/Standalone/Cindervale" "$HOME/.local/bin/cindervale"
render="$(find "$build" -type f -name cindervale-render -perm -u+x | head -n 1)"
[ -n "$render" ] && install -m 755 "$render" "$HOME/.local/bin/cindervale-render"

echo
echo "Installed:"
echo "  VST3        $HOME/.vst3/Cindervale.vst3"
echo "  LV2         $HOME/.lv2/Cindervale.lv2"
echo "  Standalone  $HOME/.local/bin/cindervale"
[ -n "$render" ] && echo "  Renderer    $HOME/.local/bin/cindervale-render"

if [ -n "$render" ]; then
    demo="$root/out/demo"
    echo
    echo "Rendering the demo phrase through all twelve voicings into $demo"
    "$HOME/.local/bin/cindervale-render" --demo "$demo"
    echo
    echo "To hear which voicing suits a take of your own, loudness-matched, with a comparison sheet:"
    echo "  cindervale-render --compare take.wav out/"
fi

# A fresh account often does not have ~/.local/bin on its PATH: say how to run the programs.
echo
case ":$PATH:" in
    *":$HOME/.local/bin:"*)
        echo "Run the programs as cindervale and cindervale-render (~/.local/bin is on your PATH)."
        ;;
    *)
        echo "$HOME/.local/bin is not on your PATH. Run the programs by their full path:"
        echo "  $HOME/.local/bin/cindervale"
        [ -n "$render" ] && echo "  $HOME/.local/bin/cindervale-render --help"
        echo "or add the folder to your PATH (for this shell and new ones):"
        echo "  export PATH=\"\$HOME/.local/bin:\$PATH\""
        echo "  echo 'export PATH=\"\$HOME/.local/bin:\$PATH\"' >> ~/.bashrc"
        ;;
esac
