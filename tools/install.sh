#!/usr/bin/env bash
# Builds Cindervale in Release, installs the VST3 and LV2 into the user's plug-in folders and
# the programs into ~/.local/bin, then renders the built-in demo through all twelve voicings.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
jobs=$(nproc 2>/dev/null || echo 2)

bash "$root/tools/deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCINDERVALE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs"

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
fi
