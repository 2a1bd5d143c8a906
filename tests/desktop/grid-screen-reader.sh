#!/usr/bin/env bash
# The grid of a 200-row list worked with the keys while a screen reader follows the focus (run it
# inside tests/desktop/session.sh): after each step the program is alive, the focus reads as the
# cell under it, and the whole window reads child by child, every cell, header and button.
#
#     grid-screen-reader.sh QUORVID
set -euo pipefail
program=$(realpath "$1")
title="Quorvid 3.4"
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvid-reader.XXXXXX")
log=$work/log
app=
follower=
trap 'kill $app $follower 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
mkdir -p "$work/config" "$work/lists"
lists=$work/lists
cd "$lists"

# big.fpt: 200 rows, row n holding fingerprint FP:n and the name file<n>.txt; other.fpt: 30 rows.
fingerprint() { printf 'FP:%03d' "$1"; }
for n in $(seq 200); do printf '%s+file%03d.txt\r\n' "$(fingerprint "$n")" "$n"; done >big.fpt
for n in $(seq 30); do printf 'OT:%03d+other%03d.txt\r\n' "$n" "$n"; done >other.fpt
rowsOf() { # first last prefix name: the grid's lines of those rows of a list
    local n
    for n in $(seq "$1" "$2"); do printf '\t%s:%03d\t%s/%s%03d.txt\n' "$3" "$n" "$lists" "$4" "$n"; done
}
bigRows=$(rowsOf 1 200 FP file)
reversedRows=$(rowsOf 1 200 FP file | tac)
otherRows=$(rowsOf 1 30 OT other)

python3=/usr/bin/python3
reader=$here/screenreader.py
"$python3" "$reader" follow >"$work/focus" 2>"$work/follower.log" &
follower=$!
for _ in $(seq 100); do grep -q '^ready' "$work/focus" && break; sleep 0.1; done
grep -q '^ready' "$work/focus" || fail "the focus follower did not start: $(cat "$work/follower.log")"

alive() {
    kill -0 "$app" 2>/dev/null && return 0
    wait "$app" && status=0 || status=$?
    echo "FAIL: the program ended (status $status) at: $*" >&2
    sed 's/^/  program: /' "$log" >&2
    exit 1
}
# Waits until the last object that took the focus reads WANT.
expectFocus() { # what want
    local got=
    for _ in $(seq 200); do
        alive "$1"
        got=$(tail -n 1 "$work/focus")
        [[ $got == "$2" ]] && return 0
        sleep 0.1
    done
    printf 'FAIL: %s\n--- the focus should read:\n%s\n--- it read (last 5):\n%s\n' \
        "$1" "$2" "$(tail -n 5 "$work/focus")" >&2
    sed 's/^/  program: /' "$log" >&2
    exit 1
}
# Reads the whole window child by child; it must read WANT.
expectWalk() { # what want
    local got
    alive "$1"
    got=$("$python3" "$reader" walk 30 2>&1) ||
        { printf 'FAIL: %s: the window does not read whole:\n%s\n' "$1" "$got" >&2; exit 1; }
    [[ $got == "$2" ]] ||
        { printf 'FAIL: %s\n--- wanted:\n%s\n--- read:\n%s\n' "$1" "$2" "$got" | head -20 >&2; exit 1; }
    alive "$1"
}
key() { alive "before $*"; xdotool key "$@"; }
# Picks a menu item by its keys, as a user does, until the focus follower has seen it (a key
# that comes before the menu is up is lost; then the menu is closed and tried again).
menu() { # menu key, item key, the item's name as the follower reads it
    local attempt
    for attempt in 1 2 3 4 5; do
        key "alt+$1"
        for _ in $(seq 30); do grep -q $'^menu item\t' <(tail -n 1 "$work/focus") && break; sleep 0.1; done
        key "$2"
        for _ in $(seq 30); do grep -qF "$3" <(tail -n 3 "$work/focus") && return 0; sleep 0.1; done
        key Escape Escape
        sleep 0.3
    done
    fail "the menu item '$3' could not be picked"
}

"$program" big.fpt >"$log" 2>&1 &
app=$!
waitFor "the main window is up" mainWindow
expectWalk "the list given is loaded" "$header"$'\n'"$bigRows"
fileName() { printf '%s/%s%03d.txt' "$lists" "$1" "$2"; }

key ctrl+End
expectFocus "Ctrl+End reaches the last row's name" "File Name, row 200"$'\t'"$(fileName file 200)"
key ctrl+Home
expectFocus "Ctrl+Home reaches the first cell" "Status, row 1"$'\t'
key Right Right Right # in the editor, over its text
key Down
expectFocus "Down reaches the second row" "Status, row 2"$'\t'
key ctrl+End
expectFocus "Ctrl+End again" "File Name, row 200"$'\t'"$(fileName file 200)"
key Page_Up
# A page up lands where the view's height says: any row above, read as that row.
pattern='^File Name, row ([0-9]+)'$'\t''(.*)$'
for _ in $(seq 200); do
    alive "Page Up"
    line=$(tail -n 1 "$work/focus")
    [[ $line =~ $pattern ]] && ((BASH_REMATCH[1] < 200)) && break
    sleep 0.1
done
[[ $line =~ $pattern ]] && ((BASH_REMATCH[1] < 200)) || fail "after Page Up the focus reads '$line'"
row=${BASH_REMATCH[1]}
[[ ${BASH_REMATCH[2]} == "$(fileName file "$row")" ]] ||
    fail "after Page Up the focus reads row $row as '${BASH_REMATCH[2]}'"
key Page_Down
expectFocus "Page Down goes back to the last row" "File Name, row 200"$'\t'"$(fileName file 200)"
expectWalk "the keys change nothing in the list" "$header"$'\n'"$bigRows"

# A right click on the File Name header sorts the rows by name, descending.
read -r x y < <("$python3" "$reader" where "File Name") || fail "the File Name header is not on the screen"
xdotool mousemove "$x" "$y" click 3
expectWalk "the rows are sorted by name, descending" "$header"$'\n'"$reversedRows"
key ctrl+Home
expectFocus "the first row after the sort" "Status, row 1"$'\t'
key ctrl+End
expectFocus "the last row after the sort" "File Name, row 200"$'\t'"$(fileName file 1)"

# Clear, after no showing of the open dialog, leaves the header row alone: the grid has no cell.
menu r c Clear
expectFocus "Clear gives the focus back to the empty grid" $'table\tFingerprint list'
key Down ctrl+End Page_Down
expectWalk "Clear leaves the header row alone" "$header"

# Load of another list through the open dialog, as a user types its name.
menu f l Load...
expectFocus "the open dialog's name field" $'text\tFile name:'
xdotool type --delay 20 other.fpt
key Return
expectFocus "the loaded list's first cell" "Status, row 1"$'\t'
expectWalk "the other list is loaded" "$header"$'\n'"$otherRows"
key ctrl+End
expectFocus "the other list's last row" "File Name, row 30"$'\t'"$(fileName other 30)"

# The About box, opened from the menu and closed with Enter: the keys reach the grid again.
main=$(mainWindow)
menu h a "About Quorvid..."
waitFor "the About box is up" bash -c "[[ \$(xprop -root _NET_ACTIVE_WINDOW) != *'$main'* ]]"
key Return
waitFor "the main window is active again" bash -c "[[ \$(xprop -root _NET_ACTIVE_WINDOW) == *'$main'* ]]"
key Up
expectFocus "Up after the About box" "File Name, row 29"$'\t'"$(fileName other 29)"
expectWalk "the About box changes nothing in the list" "$header"$'\n'"$otherRows"
alive "the end"
echo "a screen reader followed the focus through 200 rows, a sort, a Clear, a Load and the" \
    "About box; every read gave the cell under the focus, and the window read whole"
