#!/usr/bin/env bash
# Times quorvid-check verifying lists of files in the page cache beside its peers over the same
# files, in paired runs: "quorvid-check -j 1" beside "md5sum -c" over 1,000 x 1 MiB, 20 x 100 MiB,
# 10,000 x 4 KiB and 100,000 x 1 KiB; "-j N" for N = 2, 4 and one per processor beside "-j 1"
# (more threads must never be slower); and the default number of threads beside
# "find ... | xargs -P$(nproc) md5sum". Then the peak memory of verifying 100,000 and 5,000,000
# rows of missing files. Prints median times and the medians of paired ratios; exits non-zero
# when a run does not find every file OK.
#
#   BUILD_DIR  folder holding quorvid-check (default build/default/check)
#   BENCH_DIR  folder for the test files    (default a fresh folder under /tmp, removed at the end)
#   RUNS       paired runs to time          (default 5)
#   SETS       sets to time                 (default "1MiB 100MiB 4KiB 1KiB")
set -euo pipefail

BUILD_DIR=${BUILD_DIR:-build/default/check}
RUNS=${RUNS:-5}
SETS=${SETS:-1MiB 100MiB 4KiB 1KiB}
CHECK=$(realpath "$BUILD_DIR/quorvid-check" 2>/dev/null || true)
if [[ ! -x $CHECK ]]; then
    echo "checkbench.sh: $BUILD_DIR/quorvid-check not found; build it or set BUILD_DIR" >&2
    exit 2
fi
source "$(dirname "$0")/common.sh"
needTools checkbench.sh md5sum find xargs split head nproc df awk

PARENT=${BENCH_DIR:-/tmp}
mkdir -p "$PARENT"
# 1000 + 2000 MiB of files, 40 MiB and 100,000 blocks for the small ones, on disk and in the
# page cache at once.
need_kib=$((3540 * 1024 + 256 * 1024))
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

declare -A countOf=([1MiB]=1000 [100MiB]=20 [4KiB]=10000 [1KiB]=100000)
declare -A sizeOf=([1MiB]=1048576 [100MiB]=104857600 [4KiB]=4096 [1KiB]=1024)
declare -A goalOf=([1MiB]=0.08 [100MiB]=0.1 [4KiB]=0.3 [1KiB]=0.5)
echo "making the files in $WORK ..."
for set in $SETS; do
    mkdir "$WORK/$set"
    head -c $((countOf[$set] * sizeOf[$set])) /dev/urandom |
        split -b "${sizeOf[$set]}" -d -a 6 - "$WORK/$set/f"
    (cd "$WORK/$set" && find . -type f -print0 | xargs -0 md5sum -- >"$WORK/$set.md5")
    "$CHECK" --create --quiet "$WORK/$set/list.fpt" "$WORK/$set"
done

md5sumCheck() { (cd "$WORK/$1" && md5sum -c --quiet "$WORK/$1.md5"); }
# md5sum over every file but the list, as many processes at a time as there are processors.
# As many names per md5sum as share the files out evenly over the processors: without -n, xargs
# would hand all 20 large files to one md5sum.
declare -A perProcess
for set in $SETS; do
    perProcess[$set]=$(((countOf[$set] + $(nproc) - 1) / $(nproc)))
done
xargsRun() {
    find "$WORK/$1" -type f ! -name list.fpt -print0 | xargs -0 -P"$(nproc)" -n "${perProcess[$1]}" md5sum
}
ourJobs() { "$CHECK" -j "$2" --quiet "$WORK/$1/list.fpt"; }
ourOne() { ourJobs "$1" 1; }
ourTwo() { ourJobs "$1" 2; }
ourFour() { ourJobs "$1" 4; }
ourAll() { ourJobs "$1" "$(nproc)"; }
ourDefault() { "$CHECK" --quiet "$WORK/$1/list.fpt"; }

kernel=$(QUORVID_KERNEL=${QUORVID_KERNEL:-} "$(dirname "$CHECK")/../bench/batchbench" /dev/null 2>&1 |
    sed -n 's/^0 files in [^,]*, \([^;]*\);.*/\1/p' || true)
echo "processors: $(nproc); kernel: ${kernel:-unknown}; runs: $RUNS (times in seconds, medians)"
printf '%-6s %-26s %8s   %-34s %8s %8s\n' set ours time peer time ratio
for set in $SETS; do
    find "$WORK/$set" -type f -exec cat {} + >/dev/null # into the page cache
    # Every tool must find every file as it was before its time means anything.
    for tool in ourOne ourDefault md5sumCheck xargsRun; do
        "$tool" "$set" >/dev/null 2>&1 || { echo "checkbench.sh: $tool on $set failed" >&2; exit 1; }
    done
    pairs=("ourOne md5sumCheck -j_1 md5sum_-c ${goalOf[$set]}")
    if [[ $set == 1MiB || $set == 100MiB ]]; then
        pairs+=("ourTwo ourOne -j_2 quorvid-check_-j_1 1.0" "ourFour ourOne -j_4 quorvid-check_-j_1 1.0"
            "ourAll ourOne -j_$(nproc) quorvid-check_-j_1 1.0")
    fi
    pairs+=("ourDefault xargsRun default_-j xargs_-P\$(nproc)_md5sum 0.5")
    for pair in "${pairs[@]}"; do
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
