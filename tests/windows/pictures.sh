#!/usr/bin/env bash
# Pictures of the Windows program under Wine, driven as a user drives it: Select through
# Windows' own dialog, Generate, a changed file, Verify, the About box.
#   tests/windows/pictures.sh PROGRAM.exe WINE_RUN OUTPUT_FOLDER   (inside scripts/desktop.sh)
set -euo pipefail
program=$1
wine=$2
out=$3
prefix=${WINEPREFIX:-$(cd "$(dirname "$wine")/.." && pwd)/build/windows/wine}
mkdir -p "$out"
files=$(mktemp -d)
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; rm -rf "$files"' EXIT
printf 'first' >"$files/a.txt"
printf 'second' >"$files/b.txt"
printf 'third' >"$files/Jürgen.txt"
printf 'fourth' >"$files/файл.txt"
unset QT_QPA_PLATFORM
"$wine" "$program" >/dev/null 2>&1 &

window() {
    for _ in $(seq 100); do
        local id
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    echo "pictures: no window \"$1\"" >&2
    return 1
}
keys() { xdotool windowactivate --sync "$1" 2>/dev/null || true; sleep 0.3; shift; xdotool key --delay 120 "$@"; }
picture() { sleep 1; import -window root "$out/$1"; }

main=$(window "Quorvid 3.4")
sleep 1
keys "$main" alt+f e
dialog=$(window "Add Files To List")
sleep 1
picture select-dialog.png
# The folder, then the files, typed into the name box as Windows' dialog takes them.
xdotool type --delay 30 "Z:${files//\//\\}\\"
xdotool key Return
sleep 1
xdotool type --delay 30 '"a.txt" "b.txt" "Jürgen.txt" "файл.txt"'
xdotool key Return
sleep 1
keys "$main" alt+r g
picture generated.png
printf 'changed' >"$files/b.txt"
keys "$main" alt+r v
picture verified-nok.png
keys "$main" alt+h a
window "About Quorvid 3.4" >/dev/null
picture about.png
