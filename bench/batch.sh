#!/usr/bin/env bash
# Times batchbench (the batch pass) beside md5sum over the same files in the page cache, in
# paired runs: 1,000 x 1 MiB, 20 x 50 MiB, 10,000 x 4 KiB and 100,000 x 1 KiB. md5sum gets the
# names through xargs, in chunks. Both print the same lines, which are compared first, for every
# engine. Then two sparse files past 4 GiB are checked against md5sum, and the peak memory on a
# 100 MiB and a 4 GiB file is compared. Exits non-zero when an output disagrees.
#
#   BUILD_DIR  folder holding batchbench        (default build/default/bench)
#   BENCH_DIR  folder for the test files        (default a fresh folder under /tmp, removed at the end)
#   RUNS       paired runs to time              (default 7)
#   ENGINES    engines to time                  (default "24 48": AVX2's and AVX-512's widest;
#                                               also 16, 32, scalar, automatic)
#   SETS       sets to time                     (default "1MiB 50MiB 4KiB 1KiB")
set -euo pipefail

BUILD_DIR=${BUILD_DIR:-build/default/bench}
RUNS=${RUNS:-7}
ENGINES=${ENGINES:-24 48}
SETS=${SETS:-1MiB 50MiB 4KiB 1KiB}
BATCHBENCH=$BUILD_DIR/batchbench

if [[ ! -x $BATCHBENCH ]]; then
    echo "batch.sh: $BATCHBENCH not found; build the batchbench target or set BUILD_DIR" >&2
    exit 2
fi
source "$(dirname "$0")/common.sh"
needTools batch.sh md5sum xargs split truncate dd
makeWorkFolder batch
failed=0

# Seconds for the whole batchbench process, or md5sum through xargs, over a list.
timeOurs() { # engine, list
    seconds "$BATCHBENCH" --engine "$1" "$2"
}

md5sumOver() { xargs -0 md5sum <"$1"; }
timeMd5sum() { # list
    seconds md5sumOver "$1"
}

# count files of size bytes each, from one random stream; their names, zero-ended, in NAME.list.
makeSet() { # name, count, size
    local dir=$WORK/$1
    mkdir -p "$dir"
    head -c $(($2 * $3)) /dev/urandom | split -b "$3" -a 6 -d - "$dir/f"
    find "$dir" -type f -print0 | sort -z >"$WORK/$1.list"
    xargs -0 cat <"$WORK/$1.list" >/dev/null
}

# Whether every engine, and the scalar pass, prints for a list what md5sum printed into expected;
# a difference fails the run.
checkEngines() { # list, what agrees
    local engine
    for engine in $ENGINES scalar; do
        if "$BATCHBENCH" --engine "$engine" "$1" >"$WORK/ours" 2>/dev/null &&
            cmp -s "$WORK/ours" "$WORK/expected"; then
            echo "engine $engine: $2 agree with md5sum"
        else
            echo "engine $engine: $2 DIFFER FROM md5sum"
            failed=1
        fi
    done
}

goal() {
    case $1 in
    1MiB) echo 0.35 ;;
    50MiB) echo 0.5 ;;
    4KiB) echo 0.7 ;;
    1KiB) echo 0.8 ;;
    esac
}

for set in $SETS; do
    case $set in
    1MiB) makeSet "$set" 1000 $((1024 * 1024)) ;;
    50MiB) makeSet "$set" 20 $((50 * 1024 * 1024)) ;;
    4KiB) makeSet "$set" 10000 4096 ;;
    1KiB) makeSet "$set" 100000 1024 ;;
    *) echo "batch.sh: unknown set $set" >&2; exit 2 ;;
    esac
    list=$WORK/$set.list
    echo "== $(tr -cd '\0' <"$list" | wc -c) files of $set"

    xargs -0 md5sum <"$list" >"$WORK/expected"
    checkEngines "$list" "its lines"

    for engine in $ENGINES; do
        ours=() theirs=() paired=()
        for ((i = 1; i <= RUNS; i++)); do
            t1=$(timeOurs "$engine" "$list")
            t2=$(timeMd5sum "$list")
            ours+=("$t1") theirs+=("$t2") paired+=("$(ratio "$t1" "$t2")")
        done
        kernel=$("$BATCHBENCH" --engine "$engine" /dev/null 2>&1 | sed -n 's/^0 files in [^,]*, \([^;]*\);.*/\1/p')
        echo "engine $engine ($kernel): median batchbench $(median "${ours[@]}") s, md5sum $(median "${theirs[@]}") s," \
            "median paired ratio $(median "${paired[@]}") (goal: at most $(goal "$set"))"
    done
    rm -rf "${WORK:?}/$set" "$list"
done

echo
echo "== sparse files past 4 GiB"
big1=$WORK/sparse1.bin big2=$WORK/sparse2.bin
for pair in "$big1 $((4 * 1024 * 1024 * 1024 + 4097))" "$big2 $((4 * 1024 * 1024 * 1024 + 100))"; do
    read -r file size <<<"$pair"
    makeSparse "$file" "$size"
done
printf '%s\0%s\0' "$big1" "$big2" >"$WORK/sparse.list"
md5sum "$big1" "$big2" >"$WORK/expected"
checkEngines "$WORK/sparse.list" "the digests"

echo
echo "== peak memory"
mid=$WORK/100MiB.bin
truncate -s $((100 * 1024 * 1024)) "$mid"
printf '%s\0' "$mid" >"$WORK/mid.list"
printf '%s\0' "$big1" >"$WORK/big.list"
for engine in $ENGINES scalar; do
    rssMid=$("$BATCHBENCH" --engine "$engine" "$WORK/mid.list" 2>&1 >/dev/null | awk '/peak RSS/ { print $(NF - 1) }')
    rssBig=$("$BATCHBENCH" --engine "$engine" "$WORK/big.list" 2>&1 >/dev/null | awk '/peak RSS/ { print $(NF - 1) }')
    echo "engine $engine: peak RSS 100 MiB file $rssMid KiB, 4 GiB file $rssBig KiB," \
        "difference $((rssBig - rssMid)) KiB (goal: within 1024 KiB)"
done

exit "$failed"
