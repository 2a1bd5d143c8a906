# What the Windows journeys share (source it; the caller defines fail): finding Quorvid's windows
# under Wine as the window manager has them, and commands given from the menu bar with the keys a
# user presses.

# The visible window of that title, once it is up (up to 60 s).
windowOf() { # title
    local w
    for _ in $(seq 600); do
        w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

# The main window, once it is up and the splash is gone.
mainWindow() {
    local w
    w=$(windowOf 'Quorvid 3.4') || return 1
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^Quorvid$' >/dev/null 2>&1 || { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

# Opens a dialog through a menu of window (menu key, then item key) and prints its window. A key
# that comes before the menu is up is lost: then the menu is closed and tried again.
openDialog() { # window, menu key, item key, title
    local dialog=
    for _ in 1 2 3 4 5; do
        xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
        sleep 0.3
        xdotool key "alt+$2"
        sleep 0.5
        xdotool key "$3"
        for _ in $(seq 50); do
            dialog=$(xdotool search --onlyvisible --name "^$4\$" 2>/dev/null | head -1) && break
            sleep 0.1
        done
        [ -n "$dialog" ] && { echo "$dialog"; return 0; }
        xdotool key Escape Escape
        sleep 0.5
    done
    return 1
}

# Save As from the menu bar of window, the proposed name replaced by path when one is given.
saveAs() { # window, [path]
    openDialog "$1" f a 'Save List As' >/dev/null || fail "Save As did not open"
    sleep 1
    if [ -n "${2:-}" ]; then
        xdotool key End shift+Home
        xdotool type --delay 20 "$2"
    fi
    xdotool key Return
}

# Runs a command of the Run menu (item key) of window.
runCommand() { # window, item key
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    sleep 0.3
    xdotool key alt+r
    sleep 0.5
    xdotool key "$2"
}
