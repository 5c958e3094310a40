#!/usr/bin/env bash
# Lists the DLLs each Windows program imports and fails on any that Windows does not ship
# (a MinGW runtime such as libstdc++-6.dll or libgcc_s_seh-1.dll, or a library meant to be
# linked statically): a musician's machine has only the system's own.
#   bash tools/windows/check-imports.sh FILE...
set -euo pipefail

objdump=x86_64-w64-mingw32-objdump
# DLLs in every Windows installation since Windows 7 (msvcrt.dll is the system's C runtime,
# which MinGW-w64's default runtime uses).
system_dlls="advapi32.dll avrt.dll comctl32.dll comdlg32.dll crypt32.dll d2d1.dll dwmapi.dll
dwrite.dll dxgi.dll gdi32.dll imm32.dll iphlpapi.dll kernel32.dll msvcrt.dll netapi32.dll
ole32.dll oleaut32.dll opengl32.dll rpcrt4.dll setupapi.dll shell32.dll shlwapi.dll user32.dll
userenv.dll uxtheme.dll version.dll wininet.dll winmm.dll ws2_32.dll wsock32.dll"
system_dlls=" $(echo $system_dlls) "

status=0
for file in "$@"; do
    dlls=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    echo "$(basename "$file") ($(stat -c %s "$file") bytes) imports: $(echo $dlls)"
    for dll in $dlls; do
        case "$dll" in
            api-ms-win-*) continue ;; # API sets: resolved by the system's loader
        esac
        if [[ "$system_dlls" != *" $dll "* ]]; then
            echo "  $dll is not part of Windows: link it statically" >&2
            status=1
        fi
    done
done
exit $status
