; The Windows installer: the VST3 into the common VST3 folder that hosts search, the Standalone
; and the renderer under Program Files, a Start-menu entry for the Standalone, and an
; uninstaller registered with Windows. tools/windows/package.sh builds it with Debian's NSIS:
;   makensis -DVERSION=1.0.0 -DSTAGE=dir -DOUTFILE=setup.exe installer.nsi
; STAGE holds Cindervale.exe, cindervale-render.exe and the Cindervale.vst3 bundle.
Unicode true
; The 64-bit installer stub: it sees the 64-bit folders and registry as they are.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Cindervale"

Name "Cindervale ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Brambleforge\Cindervale"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Cindervale"
VIAddVersionKey "CompanyName" "Brambleforge"
VIAddVersionKey "FileDescription" "Cindervale guitar plug-in installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Brambleforge"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Cindervale"
    SetShellVarContext all
    SetRegView 64
    SetOutPath "$INSTDIR"
    File "${STAGE}/Cindervale.exe"
    File "${STAGE}/cindervale-render.exe"
    ; A bundle left by an older version would keep files this one no longer has.
    RMDir /r "$COMMONFILES64\VST3\Cindervale.vst3"
    SetOutPath "$COMMONFILES64\VST3"
    File /r "${STAGE}/Cindervale.vst3"
    CreateShortcut "$SMPROGRAMS\Cindervale.lnk" "$INSTDIR\Cindervale.exe"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Cindervale"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Brambleforge"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Cindervale.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    SetRegView 64
    Delete "$INSTDIR\Cindervale.exe"
    Delete "$INSTDIR\cindervale-render.exe"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\Brambleforge"
    RMDir /r "$COMMONFILES64\VST3\Cindervale.vst3"
    RMDir "$COMMONFILES64\VST3"
    Delete "$SMPROGRAMS\Cindervale.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
