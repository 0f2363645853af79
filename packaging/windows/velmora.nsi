; The installer of Velmora for Windows, made by scripts/package-windows.sh:
;   makensis -INPUTCHARSET UTF8 -DVERSION=2.0 -DSTAGE=<the portable tree> -DOUTFILE=<setup.exe> velmora.nsi
; STAGE holds files.nsh and uninstall-files.nsh, the lists of its files.
; Installs for all users into Program Files\Velmora, with Start-menu entries for
; the window and the gang window and an uninstaller. Settings (config.ini) and
; records are not the installer's files: upgrade and uninstall leave them.
; A 64-bit installer: it runs where only 64-bit programs do (a 64-bit Wine prefix).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define PRODUCT "Velmora"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Velmora"
    SetShellVarContext all
    SetRegView 64
    !include "${STAGE}/files.nsh"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Velmora.lnk" "$INSTDIR\velmora.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Velmora 多工位.lnk" "$INSTDIR\velmora.exe" "--gang"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\卸载 Velmora.lnk" "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmora.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    SetRegView 64
    ; Only the installer's own files: config.ini and the record stay, and so
    ; does the folder while they are in it.
    !include "${STAGE}/uninstall-files.nsh"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    Delete "$SMPROGRAMS\${PRODUCT}\Velmora.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Velmora 多工位.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\卸载 Velmora.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
