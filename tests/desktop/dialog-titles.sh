#!/usr/bin/env bash
# The titles of the program's dialogs as the window manager shows them (run it inside
# scripts/desktop.sh): each dialog is opened from the menu bar with the keys a user presses, and
# its _NET_WM_NAME must be its own title, with nothing that Qt or anything else appends; it must
# be owned by the main window (WM_TRANSIENT_FOR) and stay above it when the main window is
# activated.
#
#     dialog-titles.sh QUORVID TITLE     (TITLE: the main window's caption, "Quorvid 3.4")
set -euo pipefail
program=$(realpath "$1")
title=$2
for tool in xprop xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

config=$(mktemp -d "${TMPDIR:-/tmp}/quorvid-titles.XXXXXX")
app=
trap '[[ -n $app ]] && kill "$app" 2>/dev/null; rm -rf "$config"' EXIT
mkdir -p "$config/home"
# A folder of its own for the registry store, and as the dialogs' starting folder.
(cd "$config/home" && XDG_CONFIG_HOME=$config/home exec "$program") >"$config/log" 2>&1 &
app=$!

stacking() { xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr -d ','; }
typeOf() { xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null; }
nameOf() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME([A-Z_0-9]*) = //p'; }
fail() {
    echo "FAIL: $*; windows (bottom first):" >&2
    for w in $(stacking); do echo "  $w $(nameOf "$w") $(typeOf "$w")" >&2; done
    sed 's/^/  program: /' "$config/log" >&2
    exit 1
}
# The dialog that is up, if any: a managed window of the dialog type.
dialog() {
    local w
    for w in $(stacking); do
        [[ $(typeOf "$w") == *_NET_WM_WINDOW_TYPE_DIALOG* ]] && { echo "$w"; return 0; }
    done
    return 1
}
mainWindow() {
    local w
    for w in $(stacking); do
        [[ $(typeOf "$w") == *_NET_WM_WINDOW_TYPE_NORMAL* && $(typeOf "$w") != *SPLASH* &&
            $(nameOf "$w") == "\"$title\"" ]] && { echo "$w"; return 0; }
    done
    return 1
}
active() { xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //'; }
ownerOf() { xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p'; }

main=
for _ in $(seq 300); do
    main=$(mainWindow) && [[ $(active) == "$main" ]] && break
    main=
    sleep 0.1
done
[[ -n $main ]] || fail "the main window did not come up with the focus"

# Opens a dialog through a menu (menu key, then item key), as a user does, and checks its title.
# A key that comes before the menu is up is lost: then the menu is closed and tried again.
check() { # menu key, item key, expected title, key that closes the dialog
    local w= attempt
    for attempt in 1 2 3 4 5; do
        xdotool key "alt+$1"
        sleep 0.3
        xdotool key "$2"
        for _ in $(seq 50); do
            w=$(dialog) && break
            sleep 0.1
        done
        [[ -n $w ]] && break
        xdotool key Escape Escape
        sleep 0.3
    done
    [[ -n $w ]] || fail "no dialog came for alt+$1 $2 ($3)"
    # The title may be set just after the window is mapped.
    for _ in $(seq 50); do
        [[ $(nameOf "$w") == "\"$3\"" ]] && break
        sleep 0.1
    done
    [[ $(nameOf "$w") == "\"$3\"" ]] || fail "the window manager shows $(nameOf "$w") for \"$3\""
    # Owned by the main window, so that it stays above it: the main window activated (a click
    # on it, the task bar) leaves the dialog on top, where the user can still reach it.
    [[ $(ownerOf "$w") == "$main" ]] || fail "\"$3\" is not owned by the main window (WM_TRANSIENT_FOR: $(ownerOf "$w"))"
    xdotool windowactivate "$main" 2>/dev/null || true
    sleep 0.5
    [[ $(stacking | awk '{print $NF}') == "$w" ]] || fail "\"$3\" fell behind the main window"
    echo "alt+$1 $2: $(nameOf "$w"), owned by the main window"
    xdotool key "$4"
    for _ in $(seq 100); do
        dialog >/dev/null || return 0
        sleep 0.1
    done
    fail "\"$3\" did not close"
}

check f e "Add Files To List" Escape
check f l "Load Files From List" Escape
check f a "Save List As" Escape
check h a "About $title" Return
echo "every dialog's title bar shows its own title alone, and every dialog stays above its owner"
