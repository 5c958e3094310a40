#!/usr/bin/env bash
# Packs the Windows build (tools/windows/build.sh) for musicians: the NSIS installer
# Cindervale-<version>-win64-setup.exe and Cindervale-<version>-win64.zip with the same files,
# in build/windows/package.
#   bash tools/windows/package.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${CINDERVALE_WINDOWS_BUILD:-$root/build/windows}
version=$(sed -n 's/^project(Cindervale VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
artefacts="$build/src/Cindervale_artefacts/Release"
out="$build/package"
name="Cindervale-$version-win64"
stage="$out/$name"

rm -rf "$out"
mkdir -p "$stage"
cp "$artefacts/Standalone/Cindervale.exe" "$build/src/render/cindervale-render.exe" "$stage/"
cp -r "$artefacts/VST3/Cindervale.vst3" "$stage/"
x86_64-w64-mingw32-strip "$stage/Cindervale.exe" "$stage/cindervale-render.exe" \
    "$stage/Cindervale.vst3/Contents/x86_64-win/Cindervale.vst3"

makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out/$name-setup.exe" \
    "$root/tools/windows/installer.nsi"
(cd "$out" && zip -q -r -X "$name.zip" "$name")
echo "windows package: $out/$name-setup.exe ($(stat -c %s "$out/$name-setup.exe") bytes)," \
    "$out/$name.zip ($(stat -c %s "$out/$name.zip") bytes)"
