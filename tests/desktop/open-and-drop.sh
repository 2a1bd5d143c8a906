#!/usr/bin/env bash
# A list opened from the command line, and files dropped on the window, in the window a user has
# (run it inside tests/desktop/session.sh). The grid and the error box are read as a screen
# reader reads them (screenreader.py); the drags are real ones, from dragsource, through the X
# server's pointer.
#
#     open-and-drop.sh QUORVID DRAGSOURCE
set -euo pipefail
program=$(realpath "$1")
dragsource=$(realpath "$2")
title="Quorvid 3.4"
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvid-open.XXXXXX")
log=$work/log
app=
dragger=
trap 'kill $app $dragger 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

start() { # arguments...
    "$program" "$@" >"$log" 2>&1 &
    app=$!
}
stop() { kill $app 2>/dev/null; wait $app 2>/dev/null || true; app=; }

# The middle of the main window on the screen: the grid's rows.
gridMiddle() {
    local geometry
    geometry=$(xdotool getwindowgeometry --shell "$(mainWindow)")
    eval "$geometry"
    echo $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}
# Drags what dragsource offers (files PATH... or text TEXT) from its window onto the grid, with
# the pointer, as a hand would; prints what the source learnt: copy, move, link or ignore.
drag() {
    "$dragsource" "$@" >"$work/source" 2>"$work/source.log" &
    dragger=$!
    for _ in $(seq 100); do grep -q '^ready' "$work/source" && break; sleep 0.1; done
    local x y tx ty i
    read -r _ x y <"$work/source" || fail "dragsource did not come up: $(cat "$work/source.log")"
    read -r tx ty < <(gridMiddle)
    xdotool mousemove "$x" "$y" mousedown 1
    for i in $(seq 10); do
        xdotool mousemove $((x + (tx - x) * i / 10)) $((y + (ty - y) * i / 10))
        sleep 0.05
    done
    sleep 0.3
    xdotool mouseup 1
    for _ in $(seq 100); do grep -q '^dropped' "$work/source" && break; sleep 0.1; done
    sed -n 's/^dropped //p' "$work/source"
    kill $dragger 2>/dev/null; wait $dragger 2>/dev/null || true; dragger=
}

mkdir -p "$work/lists" "$work/config"
cd "$work/lists"
printf 'x' >a.txt
printf '' >'b c é.txt'
printf 'AA:BB+a.txt\r\n+b c é.txt\r\n' >L.fpt

# --help and --version need no display.
[[ $(env -u DISPLAY "$program" --version) == "$title" ]] || fail "--version does not print '$title'"
env -u DISPLAY "$program" --help | grep -q '^Usage: Quorvid \[LIST\]$' || fail "--help shows no usage"

# Two lists are one too many: the usage on standard error, and the program starts as without.
start a.fpt b.fpt
expect "with two lists the program starts with the empty grid" grid "$header"$'\n\t\t'
grep -q '^Usage: Quorvid \[LIST\]$' "$work/log" || fail "two lists gave no usage: $(cat "$work/log")"
stop

# A list given by a name relative to the working folder: its rows, the names in the list's folder.
start L.fpt
expect "the list given is loaded" grid "$header"$'\n\tAA:BB\t'"$work/lists/a.txt"$'\n\t\t'"$work/lists/b c é.txt"
mainWindow >/dev/null || fail "no main window"
stop

# After "--" a name that Qt would take for its own option (-reverse mirrors the layout) is the
# list's, and Qt never sees it.
cp L.fpt ./-reverse
start -- -reverse
expect "the list named -reverse is loaded" grid "$header"$'\n\tAA:BB\t'"$work/lists/a.txt"$'\n\t\t'"$work/lists/b c é.txt"
stop

# A list that is not there: "File not found." in the error box, above the main window.
start missing.fpt
waitFor "the error box stands above the main window" boxAboveMainWindow
expect "the error box says the list is missing" box "File not found."
xdotool key Return
# Load leaves the header and one empty row after a failed read.
expect "the grid is reset as by Load" grid "$header"$'\n\t\t'
stop

# Three files dragged from the file manager make a fresh list, as Select does; the drop is a
# copy, although the source proposes a move, and the files stay where they are.
start
expect "a plain start shows the empty grid" grid "$header"$'\n\t\t'
mainWindow >/dev/null || waitFor "the main window is up" mainWindow
files=("$work/lists/a.txt" "$work/lists/b c é.txt" "$work/lists/L.fpt")
result=$(drag files "${files[@]}")
[[ $result == copy ]] || fail "the drop of three files was answered with '$result', not copy"
expect "the dropped files fill the grid" grid \
    "$header"$'\n\t\t'"${files[0]}"$'\n\t\t'"${files[1]}"$'\n\t\t'"${files[2]}"
for f in "${files[@]}"; do [[ -f $f ]] || fail "$f was taken away by the drop"; done

# Text is refused, and the list stays.
result=$(drag text "hello")
[[ $result == ignore ]] || fail "the drop of text was answered with '$result', not ignore"
expect "the list stays after refused text" grid \
    "$header"$'\n\t\t'"${files[0]}"$'\n\t\t'"${files[1]}"$'\n\t\t'"${files[2]}"
stop
echo "a list given on the command line was loaded, a missing one gave the error box above the" \
    "main window; three dropped files made the list, dropped text was refused"
