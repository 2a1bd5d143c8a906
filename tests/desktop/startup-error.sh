#!/usr/bin/env bash
# A start-up that fails, in the window a user has (run it inside scripts/desktop.sh): with a
# number-typed Sound in the registry store, the error box must be the top window, above the
# splash that stays on top of everything, and have the focus; once it is answered, the main
# window comes. A clean start beside it shows no box at all, so the box is the store's doing.
#
#     startup-error.sh QUORVID TITLE     (TITLE: the application title, "Quorvid 3.4")
set -euo pipefail
program=$1
title=$2
for tool in xprop xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

config=$(mktemp -d "${TMPDIR:-/tmp}/quorvid-desktop.XXXXXX")
app=
trap '[[ -n $app ]] && kill "$app" 2>/dev/null; rm -rf "$config"' EXIT

# Starts the program with a settings folder of its own: FOLDER, with STORE as its registry
# store when one is given.
start() { # folder [store text]
    mkdir -p "$1/Kelmaris"
    [[ $# -lt 2 ]] || printf '%b' "$2" >"$1/Kelmaris/Quorvid.reg"
    XDG_CONFIG_HOME=$1 "$program" >"$1/log" 2>&1 &
    app=$!
    log=$1/log
}
stop() { kill "$app" 2>/dev/null; wait "$app" 2>/dev/null || true; app=; }

# The managed windows, bottom first.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr -d ','; }
typeOf() { xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null; }
nameOf() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME([A-Z_0-9]*) = //p'; }
isBox() { [[ $(typeOf "$1") == *_NET_WM_WINDOW_TYPE_DIALOG* ]]; }
# Waits up to 20 s for the test to hold; prints what it saw when it does not.
waitFor() { # what, test command...
    local what=$1
    shift
    for _ in $(seq 200); do
        "$@" && return 0
        sleep 0.1
    done
    echo "FAIL: $what; windows (bottom first):" >&2
    for w in $(stacking); do echo "  $w $(nameOf "$w") $(typeOf "$w")" >&2; done
    sed 's/^/  program: /' "$log" >&2
    exit 1
}
fail() { echo "FAIL: $*" >&2; exit 1; }

topIsTheBox() {
    local windows top
    windows=($(stacking))
    ((${#windows[@]} >= 2)) || return 1
    top=${windows[-1]}
    isBox "$top" && [[ $(nameOf "$top") == "\"$title\"" ]] || return 1
    # The splash stands below it.
    for w in "${windows[@]:0:${#windows[@]}-1}"; do
        [[ $(typeOf "$w") == *_NET_WM_WINDOW_TYPE_SPLASH* ]] && { box=$top; return 0; }
    done
    return 1
}
hasFocus() { [[ $(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //') == "$box" ]]; }
# The main window is up, and no box is. It shows its caption; after a failed start, whose later
# steps do not set it, the bare program name that stands for an empty caption.
mainWindowShown() { # [caption]
    local w shown=1 caption=${1:-$title}
    for w in $(stacking); do
        isBox "$w" && return 1
        [[ $(typeOf "$w") == *_NET_WM_WINDOW_TYPE_NORMAL* && $(typeOf "$w") != *SPLASH* &&
            $(nameOf "$w") == "\"$caption\"" ]] && shown=0
    done
    return $shown
}

# A clean start (no store yet): the splash, then the main window, and never a box.
start "$config/clean"
for _ in $(seq 200); do
    for w in $(stacking); do
        isBox "$w" && fail "a clean start showed a box: $(nameOf "$w")"
    done
    mainWindowShown && break
    sleep 0.1
done
waitFor "a clean start shows the main window" mainWindowShown
stop

# A store whose Sound has the wrong type.
start "$config/broken" 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid\\Settings]\n"Sound"=dword:00000001\n'
box=
waitFor "the error box is the top window, above the splash" topIsTheBox
waitFor "the error box has the focus" hasFocus
xdotool key Return # to the focused window, as a user's key goes
waitFor "the box is answered and the main window shown" mainWindowShown "${title%% *}"
echo "a clean start showed no box; with the broken store the error box stood above the splash" \
    "with the focus, and the main window followed"
