#!/usr/bin/env bash
# Lists made on Linux are verified on Windows and the reverse, in Quorvid's format and in
# md5sum's, with names outside ASCII and outside the ANSI code page.
#   exchange.sh LINUX_QUORVID_CHECK WINDOWS_QUORVID_CHECK.exe WINE_RUN
set -euo pipefail
linux=$1
windows=$2
wine=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/linux" "$scratch/windows"
for side in linux windows; do
    printf 'one' >"$scratch/$side/Jürgen.txt"
    printf 'two' >"$scratch/$side/файл.txt"
    printf 'three' >"$scratch/$side/plain name.txt"
done
win() { "$wine" "$windows" "$@"; }
fail() { echo "exchange: $*" >&2; exit 1; }
expected=$'OK  Jürgen.txt\nOK  plain name.txt\nOK  файл.txt'

# Each side lists its folder; the list, which lies there too, is left out by its identity.
(cd "$scratch/linux" && "$linux" --create -q linux.fpt .)
(cd "$scratch/windows" && win --create -q windows.fpt .)
cmp -s "$scratch/linux/linux.fpt" "$scratch/windows/windows.fpt" ||
    fail "the two builds write different lists: $(od -c "$scratch/windows/windows.fpt")"

cd "$scratch/linux"
[ "$(win linux.fpt 2>/dev/null)" = "$expected" ] ||
    fail "Windows reads the Linux list otherwise: $(win linux.fpt 2>&1)"
cd "$scratch/windows"
[ "$("$linux" windows.fpt 2>/dev/null)" = "$expected" ] ||
    fail "Linux reads the Windows list otherwise: $("$linux" windows.fpt 2>&1)"

# md5sum's format, both ways.
win --md5sum --create -q sums.md5 'Jürgen.txt' 'файл.txt' 'plain name.txt'
md5sum -c --quiet sums.md5 || fail "md5sum rejects the Windows list: $(cat sums.md5)"
md5sum 'Jürgen.txt' 'файл.txt' 'plain name.txt' >coreutils.md5
win --md5sum -q coreutils.md5 || fail "Windows rejects md5sum's list"

# A change is seen on both sides, and named.
printf 'changed' >"$scratch/linux/файл.txt"
printf 'changed' >"$scratch/windows/файл.txt"
cd "$scratch/linux"
out=$(win linux.fpt 2>/dev/null) && fail "Windows misses the change"
[[ $out == *"NOK файл.txt: the file has changed"* ]] || fail "Windows names the change otherwise: $out"
cd "$scratch/windows"
out=$("$linux" windows.fpt 2>/dev/null) && fail "Linux misses the change"
[[ $out == *"NOK файл.txt: the file has changed"* ]] || fail "Linux names the change otherwise: $out"
echo "exchange: every list verified on the other system"
