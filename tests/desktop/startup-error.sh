#!/usr/bin/env bash
# A start-up that fails, in the window a user has (run it inside scripts/desktop.sh): with a
# number-typed Sound in the registry store, the error box must be the top window, above the
# splash that stays on top of everything, and have the focus; once it is answered, the main
# window comes.
#
#     startup-error.sh QUORVID
set -euo pipefail
program=$1
for tool in xprop xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

config=$(mktemp -d "${TMPDIR:-/tmp}/quorvid-desktop.XXXXXX")
app=
trap '[[ -n $app ]] && kill "$app" 2>/dev/null; rm -rf "$config"' EXIT
mkdir -p "$config/Kelmaris"
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kelmaris\\Quorvid\\Settings]\n"Sound"=dword:00000001\n' \
    >"$config/Kelmaris/Quorvid.reg"
XDG_CONFIG_HOME=$config "$program" >"$config/log" 2>&1 &
app=$!

# The managed windows, bottom first.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr -d ','; }
typeOf() { xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null; }
nameOf() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME([A-Z_0-9]*) = //p'; }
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
    sed 's/^/  program: /' "$config/log" >&2
    exit 1
}

topIsTheBox() {
    local windows top
    windows=($(stacking))
    ((${#windows[@]} >= 2)) || return 1
    top=${windows[-1]}
    [[ $(typeOf "$top") == *_NET_WM_WINDOW_TYPE_DIALOG* && $(nameOf "$top") == '"Quorvid 3.4"' ]] || return 1
    # The splash stands below it.
    for w in "${windows[@]:0:${#windows[@]}-1}"; do
        [[ $(typeOf "$w") == *_NET_WM_WINDOW_TYPE_SPLASH* ]] && { box=$top; return 0; }
    done
    return 1
}
box=
waitFor "the error box is the top window, above the splash" topIsTheBox

hasFocus() { [[ $(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //') == "$box" ]]; }
waitFor "the error box has the focus" hasFocus

xdotool key Return # to the focused window, as a user's key goes
mainWindowShown() {
    local w
    for w in $(stacking); do
        [[ $w == "$box" ]] && return 1
    done
    for w in $(stacking); do
        [[ $(typeOf "$w") == *_NET_WM_WINDOW_TYPE_NORMAL* && $(nameOf "$w") == '"Quorvid 3.4"' &&
            $(typeOf "$w") != *SPLASH* && $(typeOf "$w") != *DIALOG* ]] && return 0
    done
    return 1
}
waitFor "the box is answered and the main window shown" mainWindowShown
echo "the error box stood above the splash with the focus; the main window followed"
