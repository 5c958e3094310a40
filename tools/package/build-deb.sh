#!/usr/bin/env bash
# Builds the Debian package build/package/cindervale_<version>_amd64.deb: the VST3, the LV2
# bundle, the two programs, their man pages, the copyright file and the changelog, with the
# dependencies dpkg-shlibdeps computes from the binaries. Uses the build folder of
# tools/install.sh or tools/test.sh when there is one. Prints the package's path last.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build"
jobs=$(nproc 2>/dev/null || echo 2)

echo "package: the Debian packages the build and the package need" >&2
bash "$root/tools/deps.sh" --package >&2

if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
else
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCINDERVALE_BUILD_TESTS=OFF \
        -DCINDERVALE_BUILD_BENCH=OFF >/dev/null
fi
echo "package: building the plug-ins, the programs and the man pages" >&2
cmake --build "$build" -j"$jobs" --target Cindervale_VST3 Cindervale_LV2 Cindervale_Standalone \
    cindervale-render cindervale_package_docs >&2

rm -f "$build"/package/cindervale_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >&2)
debs=("$build"/package/cindervale_*_amd64.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "package: cpack did not write one cindervale_*_amd64.deb into $build/package" >&2
    exit 1
fi
echo "package: $(du -h "${debs[0]}" | cut -f1) ${debs[0]}" >&2
sudo_prefix=""
[ "$(id -u)" -eq 0 ] || sudo_prefix="sudo "
echo "package: install it with  ${sudo_prefix}apt-get install ${debs[0]}" >&2
# A home install (tools/install.sh) beside the package would shadow it: hosts and lilv take the
# copy in the home folders.
home_copies=()
for path in "$HOME/.vst3/Cindervale.vst3" "$HOME/.lv2/Cindervale.lv2" "$HOME/.local/bin/cindervale" \
    "$HOME/.local/bin/cindervale-render"; do
    [ -e "$path" ] && home_copies+=("$path")
done
if [ ${#home_copies[@]} -gt 0 ]; then
    echo "package: a home install of Cindervale is there (${home_copies[*]});" >&2
    echo "package: hosts would use it instead of the package: remove it first with" >&2
    echo "package:   bash tools/install.sh --uninstall" >&2
fi
echo "${debs[0]}"
