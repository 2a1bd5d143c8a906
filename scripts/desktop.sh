#!/usr/bin/env bash
# Runs a command in the window a user has: a fresh X server (Xvfb) with a window manager
# (openbox) on it, both ended afterwards. The command's exit status is this script's.
#
#   scripts/desktop.sh COMMAND [ARGUMENT...]
#
# The benchmarks and the desktop tests run in it; scripts/install-deps.sh brings what it needs.
set -euo pipefail
for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || { echo "desktop.sh: $tool is missing" >&2; exit 2; }
done

# The server picks a free display itself and says which, so that runs side by side never share
# one.
numberFile=$(mktemp "${TMPDIR:-/tmp}/desktop-display.XXXXXX")
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
server=$!
manager=
trap 'kill $manager $server 2>/dev/null; wait 2>/dev/null || true; rm -f "$numberFile"' EXIT
for _ in $(seq 100); do
    [[ -s $numberFile ]] && break
    kill -0 "$server" 2>/dev/null || { echo "desktop.sh: Xvfb did not start" >&2; exit 2; }
    sleep 0.1
done
[[ -s $numberFile ]] || { echo "desktop.sh: Xvfb named no display" >&2; exit 2; }
display=:$(tr -d '[:space:]' <"$numberFile")

# openbox has taken the screen once it names its check window on the root window. On a busy
# machine it has been seen to end while starting; it is then started again, twice at most, and
# what it said is shown if it never comes up.
managerLog=$(mktemp "${TMPDIR:-/tmp}/desktop-openbox.XXXXXX")
trap 'kill $manager $server 2>/dev/null; wait 2>/dev/null || true; rm -f "$numberFile" "$managerLog"' EXIT
for attempt in 1 2 3; do
    DISPLAY=$display openbox >"$managerLog" 2>&1 &
    manager=$!
    for _ in $(seq 100); do
        DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break 2
        kill -0 "$manager" 2>/dev/null || break
        sleep 0.1
    done
    kill "$manager" 2>/dev/null || true
    wait "$manager" 2>/dev/null || true
    echo "desktop.sh: openbox did not start (attempt $attempt): $(cat "$managerLog")" >&2
    ((attempt < 3)) || exit 2
done

DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
