#!/usr/bin/env bash
# The Windows installer under Wine, in a Wine prefix of its own (a clean C: drive): a silent
# install puts exactly the VST3 bundle, the two programs, the uninstaller and the Start-menu
# entry in their folders and registers the uninstaller; the installed renderer runs; a silent
# uninstall leaves nothing of it. Also checks that the zip holds the same files.
#   bash tests/windows/installer_test.sh SETUP.exe ZIP WORK_DIR
set -euo pipefail

setup=$(realpath "$1")
zipfile=$(realpath "$2")
work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd) # Wine wants its prefix as an absolute path
export CINDERVALE_WINEPREFIX="$work/prefix"
export WINEPREFIX="$CINDERVALE_WINEPREFIX"
wine=(bash "$here/../../tools/windows/wine.sh")
drive="$WINEPREFIX/drive_c"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Cindervale'

fail() {
    echo "installer test: $*" >&2
    exit 1
}

# Everything of ours in the places the installer writes to, relative to C:.
ours() {
    (cd "$drive" && { find "Program Files/Brambleforge" "Program Files/Common Files/VST3" \
        "ProgramData/Microsoft/Windows/Start Menu/Programs/Cindervale.lnk" 2>/dev/null || true; } |
        sort)
}

"${wine[@]}" wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot failed: $(cat "$work/wineboot.log")"
/usr/lib/wine/wineserver -w
[ -z "$(ours)" ] || fail "the fresh prefix already holds files of ours"

"${wine[@]}" "$setup" /S
/usr/lib/wine/wineserver -w
installed=$(ours)
echo "installed:"
echo "$installed" | sed 's/^/  C:\\/'
expected="Program Files/Brambleforge
Program Files/Brambleforge/Cindervale
Program Files/Brambleforge/Cindervale/Cindervale.exe
Program Files/Brambleforge/Cindervale/Uninstall.exe
Program Files/Brambleforge/Cindervale/cindervale-render.exe
Program Files/Common Files/VST3
Program Files/Common Files/VST3/Cindervale.vst3"
vst3_files=$(cd "$drive/Program Files/Common Files/VST3" && find Cindervale.vst3 -mindepth 1 | sort)
expected=$(printf '%s\n%s\n%s' "$expected" \
    "$(echo "$vst3_files" | sed 's|^|Program Files/Common Files/VST3/|')" \
    "ProgramData/Microsoft/Windows/Start Menu/Programs/Cindervale.lnk" | sort)
[ "$installed" = "$expected" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$installed"))"
echo "$vst3_files" | grep -qx 'Cindervale.vst3/Contents/x86_64-win/Cindervale.vst3' ||
    fail "the VST3 bundle lacks Contents/x86_64-win/Cindervale.vst3"
"${wine[@]}" reg query "$key" /v UninstallString | grep -q 'Uninstall.exe' ||
    fail "no uninstaller registered under $key"

# The installed programs are the packed ones, and the renderer runs.
(cd "$work" && unzip -q "$zipfile" -d zip)
zipped=$(cd "$work/zip"/* && find . -type f | sed 's|^\./||' | sort)
for f in $zipped; do
    case "$f" in
        Cindervale.vst3/*) cmp -s "$work/zip/"*/"$f" "$drive/Program Files/Common Files/VST3/$f" ;;
        *) cmp -s "$work/zip/"*/"$f" "$drive/Program Files/Brambleforge/Cindervale/$f" ;;
    esac || fail "$f in the zip differs from the installed one"
done
echo "zip: $(echo "$zipped" | wc -l) files, the same as installed"
version=$("${wine[@]}" "$drive/Program Files/Brambleforge/Cindervale/cindervale-render.exe" --version)
echo "installed renderer: $version"
(cd "$work" && python3 "$here/wavdata.py" make in.wav 48000 2 1 &&
    "${wine[@]}" "$drive/Program Files/Brambleforge/Cindervale/cindervale-render.exe" -q \
        --preset 3 in.wav out.wav) || fail "the installed renderer did not render"
[ -s "$work/out.wav" ] || fail "the installed renderer wrote nothing"

"${wine[@]}" "$drive/Program Files/Brambleforge/Cindervale/Uninstall.exe" /S
/usr/lib/wine/wineserver -w
left=$(ours)
[ -z "$left" ] || fail "the uninstaller left: $left"
if "${wine[@]}" reg query "$key" >/dev/null 2>&1; then
    fail "the uninstaller left its registry key"
fi
echo "uninstalled: nothing left"
