#!/usr/bin/env bash
# The installer as a Windows user meets it, in a Wine prefix of its own:
#  - a folder that holds other files is refused, and nothing is written into it;
#  - a silent install into a folder the user chose: the program folder, the Start-menu entry (it
#    starts Quorvid in the user's Documents), the .fpt list type, the entry in Windows' list of
#    programs with its icon, size and version;
#  - with a display (inside scripts/desktop.sh): Quorvid started from the Start-menu entry saves
#    its proposed default.fpt into Documents; a list opened as Explorer opens it (the shell's open
#    of a .fpt file) comes up loaded, and Save As writes its rows back;
#  - a silent uninstall with a file of the user's in the program folder: every installed file,
#    the entry, the list type and the program's entry go; the user's file and its folder stay;
#  - an install into Program Files and an uninstall leave no program folder behind.
#   tests/windows/install.sh Quorvid-3.4-setup.exe PROGRAM_FOLDER [PICTURES]
# PROGRAM_FOLDER is the folder that was packed, the list of what must be installed.
set -euo pipefail
setup=$(realpath "$1")
stage=$(realpath "$2")
pictures=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/windows/lib.sh
source "$here/lib.sh"
export WINEPREFIX HOME
WINEPREFIX=$(mktemp -d)
# Wine links the user's Documents to the home folder: a home of the test's own.
HOME=$WINEPREFIX/home
mkdir -p "$HOME"
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
unset QT_QPA_PLATFORM
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
fail() { echo "install: FAIL: $*" >&2; exit 1; }
say() { echo "install: $*"; }
wineboot --init >/dev/null 2>&1 || true
wineserver --wait || true
drive=$WINEPREFIX/drive_c
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvid"
# A registry value as reg prints it, or nothing.
value() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
default() { wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p'; }
uninstallKey='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvid'
installed() { (cd "$stage" && find . -type f | sed 's|^\./||' | sort); }
waitGone() { for _ in $(seq 100); do [ -e "$1" ] || return 0; sleep 0.2; done; return 1; }

# A folder with other programs' files is refused, untouched.
mkdir -p "$drive/Tools/other-tool"
printf 'mine' >"$drive/Tools/mydata.txt"
printf 'tool' >"$drive/Tools/other-tool/tool.exe"
rc=0
wine "$setup" /S '/D=C:\Tools' >/dev/null 2>&1 || rc=$?
wineserver --wait || true
[ "$rc" -ne 0 ] || fail "the installer took C:\\Tools, which holds other files"
[ "$(cd "$drive/Tools" && find . | sort | tr '\n' ' ')" = ". ./mydata.txt ./other-tool ./other-tool/tool.exe " ] ||
    fail "the refused folder changed: $(cd "$drive/Tools" && find .)"
[ -z "$(value "$uninstallKey" DisplayName)" ] || fail "a refused install is in the list of programs"
say "C:\\Tools, which holds other files, refused (exit status $rc), nothing written"

# Into a new folder that the user chose.
folder=$drive/Tools/Quorvid
wine "$setup" /S '/D=C:\Tools\Quorvid' >/dev/null 2>&1 || fail "the installer failed"
wineserver --wait || true
while IFS= read -r file; do
    [ -f "$folder/$file" ] || fail "$file is not in the program folder"
done < <(installed)
[ -f "$folder/Uninstall.exe" ] || fail "no uninstaller"
grep -q regedit "$folder/instruct.txt" && ! grep -q '~/.config' "$folder/instruct.txt" ||
    fail "the installed instructions are not the ones for Windows"
link=$(python3 "$here/shelllink.py" "$menu/Quorvid.lnk") || fail "no Start-menu entry"
grep -qx 'target=C:\\Tools\\Quorvid\\Quorvid.exe' <<<"$link" || fail "the entry starts: $link"
grep -qx 'workdir=%USERPROFILE%\\Documents' <<<"$link" || fail "the entry's working folder: $link"
[ "$(default 'HKCR\.fpt')" = Quorvid.List ] || fail ".fpt is not Quorvid's list type"
[ "$(default 'HKCR\Quorvid.List\shell\open\command')" = '"C:\Tools\Quorvid\Quorvid.exe" "%1"' ] ||
    fail "a list opens with: $(default 'HKCR\Quorvid.List\shell\open\command')"
[ "$(default 'HKCR\Quorvid.List\DefaultIcon')" = 'C:\Tools\Quorvid\Quorvid.exe,0' ] || fail "the list type has no icon"
[ "$(value "$uninstallKey" DisplayIcon)" = 'C:\Tools\Quorvid\Quorvid.exe,0' ] || fail "no DisplayIcon"
[ "$(value "$uninstallKey" DisplayVersion)" = 3.4 ] || fail "no DisplayVersion"
[ "$(value "$uninstallKey" InstallLocation)" = 'C:\Tools\Quorvid' ] || fail "no InstallLocation"
size=$(value "$uninstallKey" EstimatedSize)
want=$(du -sk --apparent-size "$stage" | cut -f1)
[ $((size)) -eq "$want" ] || fail "EstimatedSize $size, the program folder holds $want KiB"
grep -q 'Uninstall.exe" /S' <<<"$(value "$uninstallKey" QuietUninstallString)" || fail "no QuietUninstallString"
say "installed into C:\\Tools\\Quorvid: $(installed | wc -l) files, the Start-menu entry (in Documents), .fpt, the list of programs ($((size)) KiB)"

if [ -n "${DISPLAY:-}" ]; then
    for tool in xdotool xprop; do command -v "$tool" >/dev/null || fail "$tool is missing"; done
    [ -z "$pictures" ] || mkdir -p "$pictures"
    closeProgram() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true; xdotool key alt+F4; wineserver --wait || true; }

    # From the Start menu: Save As proposes default.fpt in the user's Documents.
    wine start "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Quorvid\\Quorvid.lnk" >/dev/null 2>&1 &
    main=$(mainWindow) || fail "Quorvid did not start from its Start-menu entry"
    saveAs "$main"
    for _ in $(seq 100); do [ -f "$HOME/default.fpt" ] && break; sleep 0.1; done
    [ -f "$HOME/default.fpt" ] || fail "Save As did not propose default.fpt in Documents: $(find "$drive" "$HOME" -name default.fpt)"
    [ -z "$pictures" ] || import -window root "$pictures/start-menu.png"
    closeProgram "$main"
    say "started from the Start menu, Save As wrote default.fpt into Documents"

    # A list opened as Explorer opens it comes up loaded: Save As writes its rows back.
    mkdir -p "$drive/lists"
    printf 'one' >"$drive/lists/one.txt"
    printf 'F9:70:E2:76:7D:0C:FA:E4:A8:C9:B7:DA:4D:D7:20:E5+one.txt\r\n+missing.txt\r\n' >"$drive/lists/week.fpt"
    wine start 'C:\lists\week.fpt' >/dev/null 2>&1 &
    main=$(mainWindow) || fail "a double-click on week.fpt did not start Quorvid"
    sleep 1
    [ -z "$pictures" ] || import -window root "$pictures/opened-from-explorer.png"
    saveAs "$main" 'C:\lists\copy.fpt'
    for _ in $(seq 100); do [ -f "$drive/lists/copy.fpt" ] && break; sleep 0.1; done
    cmp -s "$drive/lists/week.fpt" "$drive/lists/copy.fpt" ||
        fail "the list opened from Explorer saved back as: $(cat -A "$drive/lists/copy.fpt" 2>&1)"
    closeProgram "$main"
    say "week.fpt opened as Explorer opens it: loaded, and saved back row for row"
fi

# The user keeps a file in the program folder; the uninstaller takes only its own.
printf 'mine' >"$folder/my list.fpt"
wine "$folder/Uninstall.exe" /S >/dev/null 2>&1 || fail "the uninstaller failed"
# The uninstaller runs on from a copy of itself, which it starts and leaves.
waitGone "$folder/Uninstall.exe" || fail "the uninstaller did not finish"
wineserver --wait || true
[ "$(cd "$folder" && find . | sort | tr '\n' ' ')" = ". ./my list.fpt " ] ||
    fail "the program folder holds: $(cd "$folder" && find . -mindepth 1 | tr '\n' ' ')"
[ "$(cat "$drive/Tools/mydata.txt")" = mine ] && [ -f "$drive/Tools/other-tool/tool.exe" ] ||
    fail "the uninstaller touched the files beside the program folder"
[ ! -e "$menu" ] || fail "the Start-menu entry is still there"
[ -z "$(default 'HKCR\.fpt')" ] || fail ".fpt is still Quorvid's list type"
wine reg query 'HKCR\Quorvid.List' >/dev/null 2>&1 && fail "the list type is still there"
[ -z "$(value "$uninstallKey" DisplayName)" ] || fail "Quorvid is still in the list of programs"
say "uninstalled: every installed file gone, the user's file and its folder kept, .fpt and the entries gone"

# The default folder, and nothing left of it.
wine "$setup" /S >/dev/null 2>&1 || fail "the installer failed on Program Files"
wineserver --wait || true
programFiles="$drive/Program Files/Quorvid"
[ -f "$programFiles/Quorvid.exe" ] || fail "nothing in Program Files"
wine "$programFiles/Uninstall.exe" /S >/dev/null 2>&1 || fail "the uninstaller failed"
waitGone "$programFiles" || fail "the program folder is still there: $(ls "$programFiles")"
wineserver --wait || true
say "installed into Program Files and uninstalled: no program folder left"
