; The Windows installer of Velmora (NSIS 3, Unicode). scripts/windows/package stages the files
; and defines STAGE (the staged folder), FILES_NSH and UNFILES_NSH (one line per staged file and
; folder, to install and to remove), VERSION and OUTFILE.
;
;   velmora-setup.exe /S                        silent install into Program Files
;   velmora-setup.exe /S /SETTINGS=C:\x\Settings.ini
;                                               ... and the operator's Settings.ini for every user
;   "C:\Program Files\Velmora\uninstall.exe" /S silent removal
;
; A Settings.ini lying beside velmora-setup.exe is taken as /SETTINGS= too.

; A 64-bit installer: Velmora is a 64-bit program, and a 64-bit-only Wine prefix runs it too.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "x64.nsh"

!define APP_NAME "Velmora"
!define APP_NAME_FA "ولمورا"
!define SHORTCUT_NAME "${APP_NAME_FA} - ${APP_NAME}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
!define PROGID "Velmora.Document"

Name "${APP_NAME_FA} (${APP_NAME})"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APP_NAME}"
InstallDirRegKey HKLM "Software\${APP_NAME}" "InstallDir"
BrandingText "${APP_NAME} ${VERSION}"

!define MUI_ICON "${STAGE}\velmora.ico"
!define MUI_UNICON "${STAGE}\velmora.ico"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\velmora.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Farsi"
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${APP_NAME} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Velmora"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Velmora needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Velmora" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  !include "${FILES_NSH}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The Start menu entry, named in Persian and in English.
  CreateShortcut "$SMPROGRAMS\${SHORTCUT_NAME}.lnk" "$INSTDIR\velmora.exe" "" "$INSTDIR\velmora.exe" 0 \
    SW_SHOWNORMAL "" "ارسال پیامک انبوه - Bulk SMS Sender"

  ; .VDC documents open in Velmora and show its icon.
  WriteRegStr HKLM "Software\Classes\.vdc" "" "${PROGID}"
  WriteRegStr HKLM "Software\Classes\.vdc" "Content Type" "application/x-velmora-table"
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "سند جدول ولمورا (Velmora table document)"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\velmora.exe",0'
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\velmora.exe" "%1"'
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ; The operator's machine-wide settings, beneath each user's own Settings.ini.
  ClearErrors
  ${GetOptions} $CMDLINE "/SETTINGS=" $0
  ${If} ${Errors}
  ${AndIf} ${FileExists} "$EXEDIR\Settings.ini"
    StrCpy $0 "$EXEDIR\Settings.ini"
  ${EndIf}
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0"
    CreateDirectory "$APPDATA\Velmora"
    CopyFiles /SILENT "$0" "$APPDATA\Velmora\Settings.ini"
    WriteRegDWORD HKLM "Software\${APP_NAME}" "DeployedSettings" 1
  ${EndIf}

  WriteRegStr HKLM "Software\${APP_NAME}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME_FA} (${APP_NAME})"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${APP_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\velmora.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  ; Exactly the files and folders the installer put there; anything a user added stays.
  !include "${UNFILES_NSH}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${SHORTCUT_NAME}.lnk"

  ReadRegStr $0 HKLM "Software\Classes\.vdc" ""
  ${If} $0 == "${PROGID}"
    DeleteRegKey HKLM "Software\Classes\.vdc"
  ${EndIf}
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ReadRegDWORD $0 HKLM "Software\${APP_NAME}" "DeployedSettings"
  ${If} $0 == 1
    Delete "$APPDATA\Velmora\Settings.ini"
    RMDir "$APPDATA\Velmora"
  ${EndIf}
  DeleteRegKey HKLM "Software\${APP_NAME}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
