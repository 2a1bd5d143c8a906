#!/usr/bin/env bash
# Times md5bench (TMD5) beside md5sum and openssl on a 1 GiB file in the page cache, compares
# their digests, compares md5bench's peak memory on a 100 MiB and a 1 GiB file, and checks a
# sparse file past 4 GiB. Exits non-zero when a digest disagrees.
#
#   BUILD_DIR  folder holding md5bench   (default build/default/bench)
#   BENCH_DIR  folder for the test files (default a fresh folder under /tmp, removed at the end)
#   RUNS       paired runs to time       (default 7)
set -euo pipefail

BUILD_DIR=${BUILD_DIR:-build/default/bench}
RUNS=${RUNS:-7}
MD5BENCH=$BUILD_DIR/md5bench

if [[ ! -x $MD5BENCH ]]; then
    echo "digest.sh: $MD5BENCH not found; build the md5bench target or set BUILD_DIR" >&2
    exit 2
fi
source "$(dirname "$0")/common.sh"
needTools digest.sh md5sum openssl truncate dd
makeWorkFolder digest

BIG=$WORK/1GiB.bin
MID=$WORK/100MiB.bin
SPARSE=$WORK/sparse.bin
failed=0

# The first 32 hexadecimal digits of a tool's output, whatever its layout.
digestOf() {
    "$@" 2>/dev/null | grep -oE '[0-9a-f]{32}' | head -n 1
}

peakRss() {
    "$MD5BENCH" "$1" 2>&1 >/dev/null | awk '/peak RSS/ { print $3 }'
}

compare() { # name, then the digests of md5bench, md5sum and openssl (openssl may be empty)
    local name=$1 ours=$2 theirs=$3 ssl=${4:-$2}
    if [[ -n $ours && $ours == "$theirs" && $ours == "$ssl" ]]; then
        echo "$name: digests agree ($ours)"
    else
        echo "$name: DIGESTS DISAGREE: md5bench '$ours', md5sum '$theirs', openssl '${4:-}'"
        failed=1
    fi
}

echo "Creating test files in $WORK"
head -c $((1024 * 1024 * 1024)) /dev/urandom >"$BIG"
head -c $((100 * 1024 * 1024)) /dev/urandom >"$MID"
cat "$BIG" "$MID" >/dev/null

compare "1 GiB file" "$(digestOf "$MD5BENCH" "$BIG")" "$(digestOf md5sum "$BIG")" \
    "$(digestOf openssl dgst -md5 "$BIG")"
compare "100 MiB file" "$(digestOf "$MD5BENCH" "$MID")" "$(digestOf md5sum "$MID")" \
    "$(digestOf openssl dgst -md5 "$MID")"

echo
echo "Timing $RUNS paired runs on the 1 GiB file (seconds)"
printf '%4s %10s %10s %10s %14s\n' run md5bench md5sum openssl md5bench/md5sum
ours=() theirs=() ssl=() paired=()
for ((i = 1; i <= RUNS; i++)); do
    t1=$(seconds "$MD5BENCH" "$BIG")
    t2=$(seconds md5sum "$BIG")
    t3=$(seconds openssl dgst -md5 "$BIG")
    ours+=("$t1") theirs+=("$t2") ssl+=("$t3") paired+=("$(ratio "$t1" "$t2")")
    printf '%4d %10s %10s %10s %14s\n' "$i" "$t1" "$t2" "$t3" "${paired[-1]}"
done
mOurs=$(median "${ours[@]}")
mTheirs=$(median "${theirs[@]}")
mSsl=$(median "${ssl[@]}")
echo "median   md5bench $mOurs s, md5sum $mTheirs s, openssl $mSsl s"
echo "ratio of medians   TMD5/md5sum $(ratio "$mOurs" "$mTheirs"), TMD5/openssl $(ratio "$mOurs" "$mSsl")"
echo "median paired ratio TMD5/md5sum $(median "${paired[@]}") (goal: at most 0.92)"

echo
rssMid=$(peakRss "$MID")
rssBig=$(peakRss "$BIG")
echo "peak RSS of md5bench: 100 MiB file $rssMid KiB, 1 GiB file $rssBig KiB," \
    "difference $((rssBig - rssMid)) KiB (goal: within 1024 KiB)"

echo
size=$((4 * 1024 * 1024 * 1024 + 4097))
echo "Sparse file of $size bytes"
rm -f "$BIG" "$MID"
makeSparse "$SPARSE" "$size"
[[ $(stat -c %s "$SPARSE") -eq $size ]] || { echo "sparse file has the wrong size"; failed=1; }
compare "sparse file" "$(digestOf "$MD5BENCH" "$SPARSE")" "$(digestOf md5sum "$SPARSE")"

exit "$failed"
