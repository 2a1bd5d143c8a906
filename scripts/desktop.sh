#!/usr/bin/env bash
# Runs a command in the window a user has: a fresh X server (Xvfb) with a window manager
# (openbox) on it, both ended afterwards. The command's exit status is this script's.
#
#   scripts/desktop.sh COMMAND [ARGUMENT...]
#
# The benchmarks and the desktop tests run in it; scripts/install-deps.sh brings both programs.
set -euo pipefail
for tool in Xvfb openbox; do
    command -v "$tool" >/dev/null || { echo "desktop.sh: $tool is missing" >&2; exit 2; }
done

display=
for number in $(seq 90 140); do
    if [[ ! -e /tmp/.X$number-lock && ! -e /tmp/.X11-unix/X$number ]]; then
        display=:$number
        break
    fi
done
[[ -n $display ]] || { echo "desktop.sh: no free display between :90 and :140" >&2; exit 2; }

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X${display#:} ]] && break
    sleep 0.1
done
DISPLAY=$display openbox >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" "$server" 2>/dev/null; wait 2>/dev/null || true' EXIT
sleep 0.5 # openbox takes the screen before the first window maps

DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
