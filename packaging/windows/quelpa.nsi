; The Windows installer of Quelpa (NSIS 3). The build's `installer` target
; makes it from the installed tree (the same files as the .zip):
;   makensis -DVERSION=2.0 -DVERSION4=2.0.0.0 -DFILES=<folder of installer-files.cmake's output>
;            -DICON=<quelpa.ico> -DOUTFILE=<installer.exe> quelpa.nsi
; Installs for the current user by default (no administrator rights), for
; all users as an option (/AllUsers; the page offers it to administrators).
; Silent: the installer /S [/D=C:\folder] (/D last, unquoted). The uninstaller
; keeps the user's data (imported DATs, learned cards, settings) unless its
; box is ticked, or /REMOVEDATA is given to a silent uninstall.

; A 64-bit installer for the 64-bit programs (it also runs where no 32-bit
; subsystem is, as under a wine without one).
Target amd64-unicode
SetCompressor /SOLID lzma
!ifndef VERSION | VERSION4 | FILES | ICON | OUTFILE
  !error "VERSION, VERSION4, FILES, ICON and OUTFILE must be defined (-D)"
!endif

!define APP Quelpa
!define PUBLISHER "The Quelpa developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quelpa"
!define PROGID Quelpa.Image
!include "${FILES}\size.nsh"

Name "${APP}"
OutFile "${OUTFILE}"
BrandingText "${APP} ${VERSION}"
ManifestDPIAware true

; --- Current user or all users --------------------------------------------
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${APP}"
; An upgrade goes where the installed version is, for whom it was installed.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_LICENSE "${FILES}\LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\quelpa.exe"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
UninstPage custom un.DataPage un.DataPageLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "Japanese"

LangString SecProgram ${LANG_ENGLISH} "Quelpa (window and command-line tool)"
LangString SecProgram ${LANG_SIMPCHINESE} "Quelpa（窗口程序和命令行工具）"
LangString SecProgram ${LANG_JAPANESE} "Quelpa（ウィンドウとコマンドラインツール）"
LangString SecOpenWith ${LANG_ENGLISH} "Open .pce and .sgx files with Quelpa"
LangString SecOpenWith ${LANG_SIMPCHINESE} "用 Quelpa 打开 .pce 和 .sgx 文件"
LangString SecOpenWith ${LANG_JAPANESE} ".pce と .sgx のファイルを Quelpa で開く"
LangString ImageType ${LANG_ENGLISH} "PC Engine HuCard image"
LangString ImageType ${LANG_SIMPCHINESE} "PC Engine HuCard 镜像"
LangString ImageType ${LANG_JAPANESE} "PC エンジン HuCARD イメージ"
LangString DataTitle ${LANG_ENGLISH} "Your data"
LangString DataTitle ${LANG_SIMPCHINESE} "您的数据"
LangString DataTitle ${LANG_JAPANESE} "ユーザーデータ"
LangString DataText ${LANG_ENGLISH} "Quelpa keeps your imported DATs, the learned card checksums and its settings in $APPDATA\${APP}. They stay there for a later installation unless you tick the box."
LangString DataText ${LANG_SIMPCHINESE} "Quelpa 将您导入的 DAT、学习到的卡带校验和以及设置保存在 $APPDATA\${APP}。除非勾选下面的选项，它们会保留下来，供以后再次安装时使用。"
LangString DataText ${LANG_JAPANESE} "Quelpa は、取り込んだ DAT、学習したカードのチェックサム、設定を $APPDATA\${APP} に保存しています。チェックを入れない限り、次にインストールするときのために残します。"
LangString DataBox ${LANG_ENGLISH} "Also remove my data (DATs, learned cards, settings)"
LangString DataBox ${LANG_SIMPCHINESE} "同时删除我的数据（DAT、学习到的卡带、设置）"
LangString DataBox ${LANG_JAPANESE} "ユーザーデータも削除する（DAT、学習したカード、設定）"

VIProductVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${APP}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${APP} ${VERSION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) The Quelpa developers"

Var RemoveData
Var RemoveDataBox

Function .onInit
  SetRegView 64
  ; /D= sets $INSTDIR before this function; MultiUser would replace it.
  StrCpy $0 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
  StrCpy $RemoveData 0
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/REMOVEDATA" $2
  ${IfNot} ${Errors}
    StrCpy $RemoveData 1
  ${EndIf}
FunctionEnd

; The files of an older version go first, by its own uninstaller and list
; (it keeps the user's data when silent): nothing stale stays behind.
Function RemovePreviousVersion
  ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $1 == ""
  ${OrIfNot} ${FileExists} "$1\uninstall.exe"
    Return
  ${EndIf}
  DetailPrint "Removing the installed version in $1"
  ExecWait '"$1\uninstall.exe" /S /$MultiUser.InstallMode _?=$1' $2
  Delete "$1\uninstall.exe"
  RMDir "$1"
FunctionEnd

Section "$(SecProgram)" SecProgram
  SectionIn RO
  Call RemovePreviousVersion
  !include "${FILES}\install-files.nsh"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\quelpa.exe" "" "$INSTDIR\quelpa.exe" 0

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quelpa.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S /$MultiUser.InstallMode'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_SIZE_KB}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; "Open with" for the two image kinds, through a ProgID of Quelpa's own: the
; user's default program for them is left alone.
Section "$(SecOpenWith)" SecOpenWith
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "$(ImageType)"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\quelpa.exe,0"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\quelpa.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\Applications\quelpa.exe" "FriendlyAppName" "${APP}"
  WriteRegStr SHCTX "Software\Classes\Applications\quelpa.exe\shell\open\command" "" '"$INSTDIR\quelpa.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\Applications\quelpa.exe\SupportedTypes" ".pce" ""
  WriteRegStr SHCTX "Software\Classes\Applications\quelpa.exe\SupportedTypes" ".sgx" ""
  WriteRegStr SHCTX "Software\Classes\.pce\OpenWithProgids" "${PROGID}" ""
  WriteRegStr SHCTX "Software\Classes\.sgx\OpenWithProgids" "${PROGID}" ""
  ; SHCNE_ASSOCCHANGED: Explorer reads the associations again.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Function un.DataPage
  !insertmacro MUI_HEADER_TEXT "$(DataTitle)" ""
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 40u "$(DataText)"
  Pop $0
  ${NSD_CreateCheckbox} 0 50u 100% 12u "$(DataBox)"
  Pop $RemoveDataBox
  nsDialogs::Show
FunctionEnd

Function un.DataPageLeave
  ${NSD_GetState} $RemoveDataBox $RemoveData
  ${If} $RemoveData == ${BST_CHECKED}
    StrCpy $RemoveData 1
  ${Else}
    StrCpy $RemoveData 0
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !include "${FILES}\uninstall-files.nsh"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files the user put there stay.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APP}.lnk"

  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  DeleteRegKey SHCTX "Software\Classes\Applications\quelpa.exe"
  DeleteRegValue SHCTX "Software\Classes\.pce\OpenWithProgids" "${PROGID}"
  DeleteRegValue SHCTX "Software\Classes\.sgx\OpenWithProgids" "${PROGID}"
  ; The keys of the extensions stay: other programs may keep values there.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  ${If} $RemoveData == 1
    ; The data of the user who uninstalls, whichever way it was installed.
    SetShellVarContext current
    RMDir /r "$APPDATA\${APP}"
    RMDir /r "$LOCALAPPDATA\${APP}"
  ${EndIf}
SectionEnd
