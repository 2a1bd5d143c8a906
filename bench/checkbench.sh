#!/usr/bin/env bash
# Times quorvid-check verifying lists of 10,000 x 64 KiB and of 20 x 100 MiB files in the page
# cache beside its peers over the same files: "quorvid-check -j 1" beside "md5sum -c", and
# quorvid-check with its default number of threads beside
# "find ... | xargs -P$(nproc) md5sum". Prints median times and the median of paired ratios;
# exits non-zero when a run does not find every file OK.
#
#   BUILD_DIR  folder holding quorvid-check (default build/default/check)
#   BENCH_DIR  folder for the test files    (default a fresh folder under /tmp, removed at the end)
#   RUNS       paired runs to time          (default 5)
set -euo pipefail

BUILD_DIR=${BUILD_DIR:-build/default/check}
RUNS=${RUNS:-5}
CHECK=$(realpath "$BUILD_DIR/quorvid-check" 2>/dev/null || true)
if [[ ! -x $CHECK ]]; then
    echo "checkbench.sh: $BUILD_DIR/quorvid-check not found; build it or set BUILD_DIR" >&2
    exit 2
fi
source "$(dirname "$0")/common.sh"
needTools checkbench.sh md5sum find xargs split head nproc df awk

PARENT=${BENCH_DIR:-/tmp}
mkdir -p "$PARENT"
# 625 MiB of small files and 2000 MiB of large ones, on disk and in the page cache at once.
need_kib=$((2625 * 1024 + 256 * 1024))
free_kib=$(df -Pk "$PARENT" | awk 'NR == 2 { print $4 }')
avail_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
if ((free_kib < need_kib)); then
    echo "checkbench.sh: $PARENT has $((free_kib / 1024)) MiB free, $((need_kib / 1024)) MiB needed" >&2
    exit 2
fi
if ((avail_kib < need_kib)); then
    echo "checkbench.sh: $((avail_kib / 1024)) MiB of memory available, $((need_kib / 1024)) MiB needed to keep the files cached" >&2
    exit 2
fi
makeWorkFolder checkbench

echo "making the files in $WORK ..."
mkdir "$WORK/small" "$WORK/large"
head -c $((10000 * 65536)) /dev/urandom | split -b 65536 -d -a 5 - "$WORK/small/f"
for i in $(seq -w 1 20); do
    head -c $((100 * 1048576)) /dev/urandom >"$WORK/large/f$i"
done
for set in small large; do
    (cd "$WORK/$set" && md5sum -- * >"$WORK/$set.md5")
    "$CHECK" --create --quiet "$WORK/$set/list.fpt" "$WORK/$set"
done


md5sumCheck() { (cd "$WORK/$1" && md5sum -c --quiet "$WORK/$1.md5"); }
# md5sum over every file but the list, as many processes at a time as there are processors.
# As many names per md5sum as share the files out evenly over the processors: without -n, xargs
# would hand all 20 large files to one md5sum.
declare -A perProcess
for set in small large; do
    count=$(find "$WORK/$set" -type f ! -name list.fpt | wc -l)
    perProcess[$set]=$(((count + $(nproc) - 1) / $(nproc)))
done
xargsRun() {
    find "$WORK/$1" -type f ! -name list.fpt -print0 | xargs -0 -P"$(nproc)" -n "${perProcess[$1]}" md5sum
}
ourOne() { "$CHECK" -j 1 --quiet "$WORK/$1/list.fpt"; }
ourDefault() { "$CHECK" --quiet "$WORK/$1/list.fpt"; }

echo "processors: $(nproc); runs: $RUNS (times in seconds, medians)"
printf '%-6s %-26s %8s   %-34s %8s %8s\n' set ours time peer time ratio
for set in small large; do
    cat "$WORK/$set"/* >/dev/null # into the page cache
    # Every tool must find every file as it was before its time means anything.
    for tool in ourOne ourDefault md5sumCheck xargsRun; do
        "$tool" "$set" >/dev/null 2>&1 || { echo "checkbench.sh: $tool on $set failed" >&2; exit 1; }
    done
    for pair in "ourOne md5sumCheck -j_1 md5sum_-c 1.0" "ourDefault xargsRun default_-j xargs_-P\$(nproc)_md5sum 1.2"; do
        read -r ours peer ourName peerName goal <<<"$pair"
        ourTimes=() peerTimes=() ratios=()
        for ((run = 0; run < RUNS; ++run)); do
            a=$(seconds "$ours" "$set")
            b=$(seconds "$peer" "$set")
            ourTimes+=("$a") peerTimes+=("$b")
            ratios+=("$(ratio "$a" "$b")")
        done
        ratio=$(median "${ratios[@]}")
        verdict=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { print (r <= g ? "within" : "OVER") }')
        printf '%-6s %-26s %8s   %-34s %8s %8s  (goal <= %s: %s)\n' "$set" "quorvid-check ${ourName//_/ }" \
            "$(median "${ourTimes[@]}")" "${peerName//_/ }" "$(median "${peerTimes[@]}")" "$ratio" "$goal" "$verdict"
    done
done
