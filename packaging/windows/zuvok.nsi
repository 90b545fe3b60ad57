; The ZUVOK installer for 64-bit Windows (built by scripts/build-windows.sh with makensis). It puts
; the VST3 bundle where hosts look for it, the factory presets where VST3 hosts look for a plug-in
; installer's presets, and the app in Program Files with a Start-menu entry; its uninstaller removes
; exactly what it installed. Defines: VERSION, STAGE (the files to install), OUTFILE.
; A 64-bit installer: it runs where the plug-in runs (and under a 64-bit-only Wine).
Target amd64-unicode
!include x64.nsh

Name "ZUVOK"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
InstallDir "$PROGRAMFILES64\ZUVOK"
SetCompressor /SOLID lzma

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "ZUVOK"
VIAddVersionKey "CompanyName" "PLIMO Audio Research"
VIAddVersionKey "FileDescription" "ZUVOK installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "GPLv3"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZUVOK"
!define VST3_DIR "$COMMONFILES64\VST3\ZUVOK.vst3"
; With SetShellVarContext all, $APPDATA is the machine-wide application data (C:\ProgramData).
!define PRESETS_DIR "$APPDATA\VST3 Presets\PLIMO Audio Research\ZUVOK"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "ZUVOK needs 64-bit Windows."
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "ZUVOK"
    SetOutPath "${VST3_DIR}\Contents\x86_64-win"
    File "${STAGE}\ZUVOK.vst3\Contents\x86_64-win\ZUVOK.vst3"
    SetOutPath "${VST3_DIR}\Contents\Resources"
    File "${STAGE}\ZUVOK.vst3\Contents\Resources\moduleinfo.json"

    SetOutPath "${PRESETS_DIR}"
    File "${STAGE}\presets\DEFAULT.vstpreset"
    File "${STAGE}\presets\ALL BUTTONS IN.vstpreset"
    File "${STAGE}\presets\NO BUTTONS LIMITER.vstpreset"

    SetOutPath "$INSTDIR"
    File "${STAGE}\ZUVOK.exe"
    File "${STAGE}\LICENSE.txt"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateDirectory "$SMPROGRAMS\ZUVOK"
    CreateShortCut "$SMPROGRAMS\ZUVOK\ZUVOK.lnk" "$INSTDIR\ZUVOK.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "ZUVOK"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "PLIMO Audio Research"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Each file by name, then each folder only if nothing else is left in it: the user's own presets
; and other vendors' plug-ins stay.
Section "Uninstall"
    Delete "${VST3_DIR}\Contents\x86_64-win\ZUVOK.vst3"
    Delete "${VST3_DIR}\Contents\Resources\moduleinfo.json"
    RMDir "${VST3_DIR}\Contents\x86_64-win"
    RMDir "${VST3_DIR}\Contents\Resources"
    RMDir "${VST3_DIR}\Contents"
    RMDir "${VST3_DIR}"

    Delete "${PRESETS_DIR}\DEFAULT.vstpreset"
    Delete "${PRESETS_DIR}\ALL BUTTONS IN.vstpreset"
    Delete "${PRESETS_DIR}\NO BUTTONS LIMITER.vstpreset"
    RMDir "${PRESETS_DIR}"
    RMDir "$APPDATA\VST3 Presets\PLIMO Audio Research"

    Delete "$SMPROGRAMS\ZUVOK\ZUVOK.lnk"
    RMDir "$SMPROGRAMS\ZUVOK"
    Delete "$INSTDIR\ZUVOK.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
