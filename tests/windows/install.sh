#!/usr/bin/env bash
# The installer in a Wine prefix of its own: a silent install, the Start-menu entry and the
# uninstaller, the installed program started (a picture of its splash when a display is there),
# and a silent uninstall that takes the program folder away.
#   tests/windows/install.sh Quorvid-3.4-setup.exe [PICTURE.png]
set -euo pipefail
setup=$1
picture=${2:-}
export WINEPREFIX
WINEPREFIX=$(mktemp -d)
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
fail() { echo "install: $*" >&2; exit 1; }
wineboot --init >/dev/null 2>&1 || true
wineserver --wait || true
drive=$WINEPREFIX/drive_c
folder="$drive/Program Files/Quorvid"

wine "$setup" /S >/dev/null 2>&1 || fail "the installer failed"
wineserver --wait || true
for file in Quorvid.exe quorvid-check.exe Uninstall.exe Quorvid.dat Qt6Core.dll qt.conf \
    platforms/qwindows.dll instruct.txt license.txt release.txt; do
    [ -f "$folder/$file" ] || fail "$file is not in the program folder"
done
entry=$(find "$drive" -path '*Start Menu/Programs/Quorvid/Quorvid.lnk' | head -1)
[ -n "$entry" ] || fail "no Start-menu entry"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvid' /v UninstallString \
    2>/dev/null | grep -q 'Uninstall.exe' || fail "Windows' list of programs does not know the uninstaller"
echo "install: installed into Program Files, Start-menu entry ${entry#"$drive/"}"

# The installed program on its own: no Qt but the one in its folder.
printf 'hello' >"$drive/hello.txt"
[ "$(wine "$folder/quorvid-check.exe" --md5sum --create -q - 'C:/hello.txt' 2>/dev/null)" = \
  "5d41402abc4b2a76b9719d911017c592  C:/hello.txt" ] || fail "the installed quorvid-check does not digest"
if [ -n "$picture" ] && [ -n "${DISPLAY:-}" ]; then
    (unset QT_QPA_PLATFORM; wine "$folder/Quorvid.exe" >/dev/null 2>&1 &)
    sleep 2.5
    import -window root "$picture"
    sleep 4
    xdotool search --onlyvisible --name '^Quorvid 3.4$' >/dev/null || fail "the installed program shows no main window"
    wineserver -k 2>/dev/null || true
    echo "install: the installed program started (picture: $picture)"
fi

wine "$folder/Uninstall.exe" /S >/dev/null 2>&1 || fail "the uninstaller failed"
# The uninstaller runs on from a copy of itself, which it starts and leaves.
for _ in $(seq 60); do [ -e "$folder" ] || break; sleep 0.5; done
wineserver --wait || true
[ ! -e "$folder" ] || fail "the program folder is still there: $(ls "$folder")"
[ -z "$(find "$drive" -path '*Start Menu/Programs/Quorvid*')" ] || fail "the Start-menu entry is still there"
echo "install: uninstalled, the program folder and the Start-menu entry gone"
