#!/usr/bin/env bash
# The program's dialogs under Wine as a user meets them (run it inside scripts/desktop.sh): each
# dialog is opened from the menu bar with the keys a user presses; it must be owned by the main
# window (WM_TRANSIENT_FOR, which Wine sets for an owned window) and stay above it when the main
# window is activated, so that it can never hide behind it. Select, Load and Save As are Windows'
# own dialog. With a folder, a picture of the window and of each dialog goes there.
#   tests/windows/dialogs.sh PROGRAM.exe WINE_RUN [PICTURES]
set -euo pipefail
program=$(realpath "$1")
wine=$(realpath "$2")
pictures=${3:-}
title="Quorvid 3.4"
# shellcheck source=tests/windows/lib.sh
source "$(dirname "$0")/lib.sh"
for tool in xprop xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
app=
trap '[[ -z $app ]] || kill "$app" 2>/dev/null; rm -rf "$work"' EXIT
printf 'first' >"$work/a.txt"
[ -z "$pictures" ] || mkdir -p "$pictures"

unset QT_QPA_PLATFORM
# Started in a folder of its own, where Save As proposes its list.
(cd "$work" && exec "$wine" "$program") >"$work/log" 2>&1 &
app=$!

stacking() { xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr -d ','; }
nameOf() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME([A-Z_0-9]*) = //p'; }
ownerOf() { xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p'; }
# The managed window of that title, if one is up.
windowNamed() {
    local w
    for w in $(stacking); do
        [[ $(nameOf "$w") == "\"$1\"" ]] && { echo "$w"; return 0; }
    done
    return 1
}
fail() {
    echo "FAIL: $*; windows (bottom first):" >&2
    for w in $(stacking); do echo "  $w $(nameOf "$w") owner $(ownerOf "$w")" >&2; done
    sed 's/^/  program: /' "$work/log" >&2
    exit 1
}
picture() { [ -z "$pictures" ] || import -window root "$pictures/$1"; }

main=
for _ in $(seq 600); do
    main=$(windowNamed "$title") && break
    sleep 0.1
done
[[ -n $main ]] || fail "the main window did not come up"
# The splash goes before the main window is shown; wait until only the main window is left.
for _ in $(seq 100); do
    [[ $(stacking | wc -w) -eq 1 ]] && break
    sleep 0.1
done
sleep 1
picture window.png

# Opens a dialog through a menu (menu key, then item key), as a user does, and looks at it.
check() { # menu key, item key, title, picture, key that closes the dialog
    local w
    w=$(openDialog "$main" "$1" "$2" "$3") || fail "no dialog came for alt+$1 $2 ($3)"
    w=$(printf '0x%x' "$w") # as xprop writes window ids
    [[ $(ownerOf "$w") == "$main" ]] || fail "\"$3\" is not owned by the main window"
    xdotool windowactivate "$main" 2>/dev/null || true
    sleep 1
    [[ $(stacking | awk '{print $NF}') == "$w" ]] || fail "\"$3\" fell behind the main window"
    picture "$4"
    echo "alt+$1 $2: \"$3\", owned by the main window, stays above it"
    xdotool windowactivate "$w" 2>/dev/null || true
    sleep 0.3
    xdotool key "$5"
    for _ in $(seq 100); do
        windowNamed "$3" >/dev/null || return 0
        sleep 0.1
    done
    fail "\"$3\" did not close"
}

check f e "Add Files To List" select.png Escape
check f l "Load Files From List" load.png Escape
check f a "Save List As" save-as.png Escape
check h a "About $title" about.png Return
echo "every dialog is owned by the main window and stays above it"
