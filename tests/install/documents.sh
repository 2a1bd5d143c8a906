#!/usr/bin/env bash
# The documents each package ships, made from dist/ by cmake/SystemDocuments.cmake: Windows users
# read of the registry, regedit, the program folder and Notepad, with Windows' line ends, and
# nothing of Linux; the Linux package names no Windows tool; no marker is left in either.
#     documents.sh SOURCE_DIR [CMAKE]
set -euo pipefail
src=$1
cmake=${2:-cmake}
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvid-documents.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
for system in windows linux; do
    "$cmake" -DFROM="$src/dist" -DTO="$work/$system" -DSYSTEM=$system -P "$src/cmake/SystemDocuments.cmake"
done

cd "$work/windows"
if found=$(grep -n -i -E 'linux|debian|~/\.config|/etc/|terminal|file manager|xdg|Quorvid\.reg|desktop.s text' ./*); then
    fail "Linux wording in the Windows documents:"$'\n'"$found"
fi
for want in 'HKEY_CURRENT_USER\Software\Kelmaris\Quorvid\Settings' regedit Notepad 'C:\Program Files\Quorvid' Explorer; do
    grep -q -F "$want" instruct.txt || fail "instruct.txt for Windows does not name $want"
done
grep -q -F 'HKEY_CURRENT_USER\Software\Kelmaris\Quorvid\Settings' Quorvid.html release.txt Quorvid.dat ||
    fail "the Windows help, notes or settings file do not name the registry key"
for f in ./*; do
    [ "$(grep -c $'\r$' "$f")" -eq "$(wc -l <"$f")" ] || fail "$f for Windows has lines that do not end in CR LF"
done

cd "$work/linux"
if found=$(grep -n -i -E 'regedit|notepad|explorer|program files|command prompt|REG_SZ' ./*); then
    fail "Windows wording in the Linux documents:"$'\n'"$found"
fi
grep -q -F '~/.config' instruct.txt || fail "instruct.txt for Linux does not say where the registry file is"
! grep -q $'\r' ./* || fail "CR in the Linux documents"

cd "$work"
if found=$(grep -rn '^@@' .); then fail "markers left: $found"; fi
[ "$failures" -eq 0 ] || exit 1
echo "documents: the Windows and the Linux package each speak of their own system"
