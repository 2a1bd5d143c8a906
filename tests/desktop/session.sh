#!/usr/bin/env bash
# Runs a command in the window a user has (scripts/desktop.sh) within a D-Bus session of its own,
# whose accessibility bus lets the tests read the windows as a screen reader does. The session
# gets a runtime folder of its own: the accessibility bus keeps its socket there, and without one
# every session of the user would share ~/.cache/at-spi/bus, so that tests side by side (or of
# other checkouts) would take each other's bus away.
#
#     session.sh COMMAND [ARGUMENT...]
set -euo pipefail
command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing: run scripts/install-deps.sh" >&2; exit 1; }
runtime=$(mktemp -d "${TMPDIR:-/tmp}/quorvid-runtime.XXXXXX")
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
dbus-run-session -- bash "$(dirname "$0")/../../scripts/desktop.sh" "$@"
