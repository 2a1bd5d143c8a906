; The installer of Quorvid for Windows, made by scripts/windows with NSIS:
;   makensis -DVERSION=3.4 -DSTAGE=folder -DFILES=files.nsh -DSIZE_KB=n -DOUTFILE=setup.exe installer.nsi
; FILES (written by scripts/windows from the program folder) holds two macros: InstallFiles puts
; every file of the program folder in place, UninstallFiles removes exactly those files and their
; subfolders. So the uninstaller takes away what the installer brought and nothing else: a file
; the user keeps in the program folder stays, and so does the folder that holds it.
; The installer takes a folder that does not exist yet, an empty one, or one that holds Quorvid
; already; it refuses a folder with other files in it, so that no uninstall can touch them.
; It adds a Start-menu entry that starts Quorvid in the user's Documents folder, the .fpt list
; type (a double-click opens the list in Quorvid), and an entry in Windows' list of programs.
; /S installs and uninstalls without a question; /D=FOLDER (last) chooses the folder.
Unicode true
; A 64-bit installer, for a 64-bit program (and a Windows that may lack the 32-bit part).
Target amd64-unicode
!include "x64.nsh"
!include "LogicLib.nsh"
!include "${FILES}"

!define PRODUCT "Quorvid"
!define MAKER "Kelmaris"
!define HOMEPAGE "https://www.kelmaris.example/"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The list type, for every user: HKLM\Software\Classes is what HKEY_CLASSES_ROOT shows.
!define CLASSES "Software\Classes"
!define LIST_TYPE "Quorvid.List"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${MAKER}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright ${MAKER}"

Page directory "" "" DirectoryLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Sets $0 to why $INSTDIR may not take the program, or to "" when it may: a folder that does not
; exist yet, an empty folder, or one that holds this program already (an upgrade).
Function CheckFolder
    StrCpy $0 ""
    ${If} ${FileExists} "$INSTDIR\*.*"
        ${If} ${FileExists} "$INSTDIR\Quorvid.exe"
        ${AndIf} ${FileExists} "$INSTDIR\Uninstall.exe"
            Return
        ${EndIf}
        FindFirst $1 $2 "$INSTDIR\*.*"
        ${DoWhile} $2 != ""
            ${If} $2 != "."
            ${AndIf} $2 != ".."
                StrCpy $0 "$INSTDIR already holds other files.$\r$\n$\r$\nChoose an empty folder or a new one, such as $INSTDIR\${PRODUCT}."
                ${Break}
            ${EndIf}
            FindNext $1 $2
        ${Loop}
        FindClose $1
    ${ElseIf} ${FileExists} "$INSTDIR"
        StrCpy $0 "$INSTDIR is a file, not a folder."
    ${EndIf}
FunctionEnd

Function .onInit
    SetRegView 64
    SetShellVarContext all
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "${PRODUCT} ${VERSION} needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    ; Without the directory page (/S), the folder is looked at here, before anything is written.
    ${If} ${Silent}
        Call CheckFolder
        ${If} $0 != ""
            SetErrorLevel 2
            Abort
        ${EndIf}
    ${EndIf}
FunctionEnd

Function DirectoryLeave
    Call CheckFolder
    ${If} $0 != ""
        MessageBox MB_ICONSTOP|MB_OK "$0"
        Abort ; stays on the page
    ${EndIf}
FunctionEnd

Section "Install"
    !insertmacro InstallFiles
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    ; The entry starts Quorvid in the user's own Documents folder, where Save As then proposes
    ; default.fpt; Windows expands the variable for whoever starts it.
    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    StrCpy $OUTDIR "%USERPROFILE%\Documents"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\Quorvid.exe"
    StrCpy $OUTDIR "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\Uninstall.exe"

    ; A double-click on a list opens it in Quorvid.
    WriteRegStr HKLM "${CLASSES}\.fpt" "" "${LIST_TYPE}"
    WriteRegStr HKLM "${CLASSES}\${LIST_TYPE}" "" "Quorvid fingerprint list"
    WriteRegStr HKLM "${CLASSES}\${LIST_TYPE}\DefaultIcon" "" "$INSTDIR\Quorvid.exe,0"
    WriteRegStr HKLM "${CLASSES}\${LIST_TYPE}\shell\open\command" "" '"$INSTDIR\Quorvid.exe" "%1"'
    ; SHCNE_ASSOCCHANGED: Explorer shows the new type without a restart.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMajor" "${VERSION_MAJOR}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMinor" "${VERSION_MINOR}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quorvid.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "${SIZE_KB}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"

    ; The list type goes only while it is still ours: another program may have taken .fpt since.
    ReadRegStr $0 HKLM "${CLASSES}\.fpt" ""
    ${If} $0 == "${LIST_TYPE}"
        DeleteRegValue HKLM "${CLASSES}\.fpt" ""
        DeleteRegKey /ifempty HKLM "${CLASSES}\.fpt"
    ${EndIf}
    DeleteRegKey HKLM "${CLASSES}\${LIST_TYPE}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

    ; Exactly the files that were installed, then each folder only if nothing else is left in it.
    !insertmacro UninstallFiles
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    ${If} ${FileExists} "$INSTDIR\*.*"
        DetailPrint "Kept $INSTDIR: it holds files that ${PRODUCT} did not install."
        MessageBox MB_ICONINFORMATION|MB_OK "${PRODUCT} has been removed.$\r$\n$\r$\nThe folder $INSTDIR was kept, since it holds files that ${PRODUCT} did not install." /SD IDOK
    ${EndIf}
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
