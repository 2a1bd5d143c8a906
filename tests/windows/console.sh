#!/usr/bin/env bash
# quorvid-check.exe of the program folder as a cmd user meets it: commands run by cmd in a
# console (a pseudo-terminal, so that Wine's console is a real one, in code page 437), and
# redirected to files; its manual beside it.
#   console.sh PROGRAM_FOLDER WINE_RUN
set -euo pipefail
folder=$1
wine=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Wine's console shows its text on the terminal in the terminal's character set.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM
fail() { echo "console: $*" >&2; exit 1; }

manual=$folder/quorvid-check.txt
[ -f "$manual" ] || fail "no manual beside the program: $(ls "$folder")"
grep -q $'\r$' "$manual" || fail "the manual's lines do not end with CR LF, as Notepad wants"
for words in 'Ctrl+C' 'sub/x.txt' 'console window' '"*"'; do
    grep -qF "$words" "$manual" || fail "the manual does not say $words"
done

cd "$scratch"
cp "$folder/quorvid-check.exe" qc.exe
mkdir sub uni
printf 'x' >sub/x.txt
printf 'one' >uni/Jürgen.txt
printf 'two' >uni/файл.txt
# A list of an older program: its names in code page 1252 (é, ü, ß, €), the files present.
fingerprint() { md5sum | cut -c1-32 | tr a-f A-F | sed 's/../&:/g; s/:$//'; }
for name in été.txt Straße.txt ü.txt €.txt; do printf '%s' "$name" >"$name"; done
{
    printf '%s+\xe9t\xe9.txt\r\n' "$(printf 'été.txt' | fingerprint)"
    printf '%s+Stra\xdfe.txt\r\n' "$(printf 'Straße.txt' | fingerprint)"
    printf '%s+\xfc.txt\r\n' "$(printf 'ü.txt' | fingerprint)"
    printf '%s+\x80.txt\r\n' "$(printf '€.txt' | fingerprint)"
} >ansi.fpt
truncate -s 512M big.bin
printf '%s+big.bin\r\n' "$(fingerprint <big.bin)" >big.fpt

# One cmd session in a console, what the terminal shows without the console's control codes.
# cmd reads a batch file in the console's code page, as it reads what a user types there.
in_console() {
    printf '%s\r\n' "$@" | iconv -f UTF-8 -t CP437 >session.bat
    script -q -c "'$wine' cmd /c session.bat" /dev/null </dev/null |
        sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r'
}
shows() { grep -qF -- "$2" <<<"$1" || fail "the console does not show '$2':"$'\n'"$1"; }

# Names outside the console's code page, in results and messages; the list of the older
# program; wildcards as cmd hands them over.
out=$(in_console 'chcp' 'qc.exe --create -q uni\n.fpt uni\*.txt' 'qc.exe uni\n.fpt' \
    'qc.exe nosuch-ü.fpt' 'qc.exe ansi.fpt' 'echo status %ERRORLEVEL%')
shows "$out" "Active code page: 437"
shows "$out" "OK  uni\\Jürgen.txt"
shows "$out" "OK  uni\\файл.txt"
shows "$out" "quorvid-check: nosuch-ü.fpt: No such file or directory"
for name in été.txt Straße.txt ü.txt €.txt; do shows "$out" "OK  $name"; done
shows "$out" "4 OK, 0 NOK, 0 not checked"
shows "$out" "status 0"

out=$(in_console 'qc.exe --create l.fpt *.txt' 'qc.exe *.fpt' 'qc.exe *.xyz' \
    'echo status %ERRORLEVEL%' 'qc.exe --md5sum --create -q s.md5 sub\x.txt uni' \
    'qc.exe --create -q w.fpt sub\x.txt' 'qc.exe --bogus' 'qc.exe --help')
shows "$out" "4 files in l.fpt"
shows "$out" "OK  Straße.txt"
shows "$out" "quorvid-check: *.xyz: no file or folder matches"
shows "$out" "status 2"
shows "$out" "quorvid-check: sub\\x.txt: not in the list's folder .\\: "
shows "$out" "quorvid-check: unrecognized option '--bogus'"
shows "$out" "Ctrl+C ends the program"
! grep -q signal <<<"$out" || fail "--help on Windows speaks of signals: $out"
# md5sum's lists made here check with md5sum on Linux.
md5sum -c --quiet s.md5 || fail "md5sum rejects the Windows list: $(cat s.md5)"
grep -qxF "$(printf x | md5sum | cut -c1-32)  sub/x.txt" s.md5 ||
    fail "sub\\x.txt is not written sub/x.txt: $(cat s.md5)"
grep -qF "  uni/файл.txt" s.md5 || fail "a folder's files are not joined with /: $(cat s.md5)"

# Paths typed with a drive: result lines keep them, backslashes single, no mark; an md5sum
# list made on Linux (with /) is shown with \.
drive=$("$wine" winepath -w "$scratch" 2>/dev/null | tr -d '\r')
md5sum sub/x.txt >linux.md5
out=$(in_console "qc.exe $drive\\uni\\n.fpt" 'qc.exe --md5sum linux.md5')
shows "$out" "OK  $drive\\uni\\Jürgen.txt"
shows "$out" "OK  sub\\x.txt"
! grep -q '^\\' <<<"$out" || fail "a result line is marked as escaped: $out"

# The progress line on the console, and never in a file.
out=$(in_console 'qc.exe -j 1 big.fpt')
shows "$out" "0/1 files, "
shows "$out" "1 OK, 0 NOK, 0 not checked"
in_console 'qc.exe -j 1 big.fpt 2>err.txt' >/dev/null
[ "$(cat err.txt)" = "1 OK, 0 NOK, 0 not checked" ] ||
    fail "a file gets more than the summary: $(od -c err.txt | head)"
# Redirected, the results are UTF-8 with LF, as everywhere.
in_console 'qc.exe uni\n.fpt >out.txt 2>NUL' >/dev/null
[ "$(cat out.txt)" = $'OK  uni\\Jürgen.txt\nOK  uni\\файл.txt' ] ||
    fail "the file holds: $(od -c out.txt | head)"
! grep -q $'\r' out.txt || fail "a CR in the redirected results"

echo "console: the journeys of a cmd user"
