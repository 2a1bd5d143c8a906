#!/usr/bin/env bash
# Files dragged onto the grid under Wine, as from Explorer (run it inside scripts/desktop.sh):
# dragsource hands them to Windows as Explorer's list of files, Quorvid lists them as Select
# does; Generate and Save As then write their fingerprints, which proves that each dropped path
# reached the file system whole.
#   tests/windows/drop.sh QUORVID.exe DRAGSOURCE.exe WINE_RUN
set -euo pipefail
program=$(realpath "$1")
dragsource=$(realpath "$2")
wine=$(realpath "$3")
work=$(mktemp -d)
app=
source=
trap 'kill $app $source 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=tests/windows/lib.sh
source "$(dirname "$0")/lib.sh"
fail() { echo "drop: FAIL: $*" >&2; sed 's/^/  program: /' "$work/log" >&2 2>/dev/null || true; exit 1; }
printf 'first' >"$work/a.txt"
printf 'second' >"$work/b é.txt"
unset QT_QPA_PLATFORM
(cd "$work" && exec "$wine" "$program") >"$work/log" 2>&1 &
app=$!

middleOf() { # window: its middle on the screen
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}
main=$(mainWindow) || fail "the main window did not come up"
winA=$(winepath -w "$work/a.txt")
winB=$(winepath -w "$work/b é.txt")
"$wine" "$dragsource" urls "$winA" "$winB" >"$work/source" 2>&1 &
source=$!
drag=$(windowOf 'drag source') || fail "the drag source did not come up"
sleep 1
read -r x y < <(middleOf "$drag")
read -r tx ty < <(middleOf "$main")
ty=$((ty + 40)) # below the tool bar, on the grid
xdotool mousemove "$x" "$y" mousedown 1
for i in $(seq 20); do
    xdotool mousemove $((x + (tx - x) * i / 20)) $((y + (ty - y) * i / 20))
    sleep 0.05
done
sleep 0.5
xdotool mouseup 1
sleep 1

# Generate, then Save As a list beside the files.
runCommand "$main" g
sleep 1
list=$work/dropped.fpt
saveAs "$main" "$(winepath -w "$list")"
for _ in $(seq 100); do [ -f "$list" ] && break; sleep 0.1; done
printf '%s\r\n' '8B:04:D5:E3:77:5D:29:8E:78:45:5E:FC:5C:A4:04:D5+a.txt' \
    'A9:F0:E6:1A:13:7D:86:AA:9D:B5:34:65:E0:80:16:12+b é.txt' >"$work/want"
cmp -s "$work/want" "$list" || fail "the dropped files saved as: $(cat -A "$list" 2>&1)"
echo "drop: two files dragged as from Explorer were listed, digested and saved"
