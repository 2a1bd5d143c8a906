#!/usr/bin/env bash
# Quorvid.exe, a window program, typed into a command prompt: its --help, --version and an
# argument error reach that console (run it inside scripts/desktop.sh, where Wine's consoles
# have a screen). consoleparent plays the command prompt.
#   tests/windows/window-console.sh QUORVID.exe CONSOLEPARENT.exe WINE_RUN
set -euo pipefail
program=$1
parent=$2
wine=$3
fail() { echo "console: FAIL: $*" >&2; exit 1; }
screen() { "$wine" "$parent" "$program" "$@" 2>/dev/null | tr -d '\r'; }

got=$(screen --version)
[[ $got == "Quorvid 3.4"* ]] || fail "--version showed: $got"
got=$(screen --help)
[[ $(head -1 <<<"$got") == "Usage: Quorvid [LIST]" ]] || fail "--help showed: $got"
grep -q -- '--version  show the version and exit' <<<"$got" || fail "--help showed: $got"
# The program starts all the same after an argument error; the console has its message first.
got=$(screen --no-such-option)
[[ $(head -2 <<<"$got") == "Quorvid: unknown option '--no-such-option'"$'\n'"Usage: Quorvid [LIST]" ]] ||
    fail "an unknown option showed: $got"
echo "console: --version, --help and an argument error reach the command prompt's console"
