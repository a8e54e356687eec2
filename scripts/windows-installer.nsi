; The Windows installer: the programs of build-windows/dist for every user of the machine, with
; Start-menu entries and an uninstaller. makensis -DDIST=... -DOUT=... -DVERSION=...
Unicode true
; A 64-bit installer for 64-bit programs (and for Wine without its 32-bit half).
Target amd64-unicode
!include "MUI2.nsh"

Name "Trevalon Engineering Test ${VERSION}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\Trevalon Engineering Test"
InstallDirRegKey HKLM "Software\Trevalon Engineering Test" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Trevalon Engineering Test"

Section "Programs"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${DIST}\*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "Software\Trevalon Engineering Test" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Trevalon Engineering Test"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  CreateDirectory "$SMPROGRAMS\Trevalon Engineering Test"
  CreateShortcut "$SMPROGRAMS\Trevalon Engineering Test\Trevalon Engineering Test.lnk" "$INSTDIR\trevalon-etest.exe"
  CreateShortcut "$SMPROGRAMS\Trevalon Engineering Test\Trevalon Engineering Test (simulated board).lnk" "$INSTDIR\trevalon-etest-sim.exe"
  CreateShortcut "$SMPROGRAMS\Trevalon Engineering Test\Uninstall.lnk" "$INSTDIR\Uninstall.exe"
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  RMDir /r "$SMPROGRAMS\Trevalon Engineering Test"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Trevalon Engineering Test\InstallDir"
SectionEnd
