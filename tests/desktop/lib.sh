# What the desktop tests share (source it): the windows as the window manager reports them, the
# program's grid and error box as a screen reader reads them, and waiting for either. The caller
# sets title (the application title), log (the program's output, shown on a failure) and
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 for the program, and runs inside tests/desktop/session.sh
# (the window a user has, with an accessibility bus of its own).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for tool in xprop xdotool /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

fail() { echo "FAIL: $*" >&2; exit 1; }

# The managed windows, bottom first, and what the window manager knows of them.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr -d ','; }
typeOf() { xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null; }
nameOf() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME([A-Z_0-9]*) = //p'; }
pidOf() { xprop -id "$1" _NET_WM_PID 2>/dev/null | sed -n 's/^_NET_WM_PID(CARDINAL) = //p'; }
mainWindow() {
    local w
    for w in $(stacking); do
        [[ $(typeOf "$w") == *_NET_WM_WINDOW_TYPE_NORMAL* && $(nameOf "$w") == "\"$title\"" ]] &&
            { echo "$w"; return 0; }
    done
    return 1
}
# The error box is the top window, the main window right below it, and no splash is left.
boxAboveMainWindow() {
    local windows top w
    windows=($(stacking))
    ((${#windows[@]} >= 2)) || return 1
    top=${windows[-1]}
    [[ $(typeOf "$top") == *_NET_WM_WINDOW_TYPE_DIALOG* && $(nameOf "$top") == "\"$title\"" ]] || return 1
    [[ ${windows[-2]} == "$(mainWindow)" ]] || return 1
    for w in "${windows[@]}"; do [[ $(typeOf "$w") != *SPLASH* ]] || return 1; done
}
# Waits up to 20 s for a test command to hold; shows the windows when it does not.
waitFor() { # what, test command...
    local what=$1 w
    shift
    for _ in $(seq 200); do
        "$@" >/dev/null && return 0
        sleep 0.1
    done
    echo "FAIL: $what; windows (bottom first):" >&2
    for w in $(stacking); do echo "  $w $(nameOf "$w") $(typeOf "$w")" >&2; done
    [[ -z ${log:-} ]] || sed 's/^/  program: /' "$log" >&2
    exit 1
}

# Waits up to 20 s until the screen reader reads WANT with READER (grid or box); says what it
# read when it does not.
expect() { # what reader want
    local what=$1 reader=$2 want=$3 got=
    for _ in $(seq 40); do
        got=$(/usr/bin/python3 "$here/screenreader.py" "$reader" 5 2>&1) || true
        [[ $got == "$want" ]] && return 0
        sleep 0.5
    done
    printf 'FAIL: %s\n--- wanted:\n%s\n--- read:\n%s\n' "$what" "$want" "$got" >&2
    [[ -z ${log:-} ]] || sed 's/^/  program: /' "$log" >&2
    exit 1
}

header=$'Status\tFingerprint\tFile Name'

# The accessibility bus is started on first use, which a busy machine can make slow; it is
# brought up once here, before any program starts, so no reading waits on it later.
accessibilityUp() {
    timeout 60 /usr/bin/python3 -c 'import pyatspi; pyatspi.Registry.getDesktop(0).childCount' \
        >/dev/null 2>&1
}
for _ in $(seq 6); do accessibilityUp && break; sleep 1; done
accessibilityUp || fail "the accessibility bus did not come up (run inside tests/desktop/session.sh)"
