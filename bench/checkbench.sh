#!/usr/bin/env bash
# Times quorvid-check verifying lists of files in the page cache beside its peers over the same
# files, in paired runs, every figure with its goal: over 1,000 x 1 MiB, 20 x 100 MiB,
# 10,000 x 4 KiB and 100,000 x 1 KiB, "-j 1" beside "md5sum -c"; the default number of threads
# beside "xargs -0 -P$(nproc) -n K md5sum" with the best of several K, beside a plain read of the
# same files by as many processes ("xargs cat"), and beside each "-j N" (the default must never be
# slower). Then the peak memory and time of verifying 100,000 and 5,000,000 rows of missing files.
# With PROCESSORS="2 4", the whole again on that many processors (taskset), peers included.
# Prints median times and the medians of paired ratios; exits non-zero when a run does not find
# every file OK.
#
#   BUILD_DIR  folder holding quorvid-check (default build/default/check)
#   BENCH_DIR  folder for the test files    (default a fresh folder under /tmp, removed at the end)
#   RUNS       paired runs to time          (default 5)
#   SETS       sets to time                 (default "1MiB 100MiB 4KiB 1KiB")
#   PROCESSORS processor counts to run on   (default: all of them; e.g. "all 2 4")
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
needTools checkbench.sh md5sum find xargs split head nproc df awk cat taskset /usr/bin/time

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
echo "making the files in $WORK ..."
for set in $SETS; do
    mkdir "$WORK/$set"
    head -c $((countOf[$set] * sizeOf[$set])) /dev/urandom |
        split -b "${sizeOf[$set]}" -d -a 6 - "$WORK/$set/f"
    (cd "$WORK/$set" && find . -type f -print0 | xargs -0 md5sum -- >"$WORK/$set.md5")
    "$CHECK" --create --quiet "$WORK/$set/list.fpt" "$WORK/$set"
done

md5sumCheck() { (cd "$WORK/$1" && md5sum -c --quiet "$WORK/$1.md5"); }
for set in $SETS; do
    find "$WORK/$set" -type f ! -name list.fpt -print0 >"$WORK/$set.names"
done
# md5sum, or a plain read (cat), over every file but the list, as many processes at a time as
# there are processors, K names each (without -n, xargs would hand all 20 large files to one).
xargsRun() { xargs -0 -P"$(nproc)" -n "$2" md5sum <"$WORK/$1.names"; }
plainRead() { xargs -0 -P"$(nproc)" -n "$(((countOf[$1] + $(nproc) - 1) / $(nproc)))" cat <"$WORK/$1.names"; }
ourJobs() { "$CHECK" -j "$2" --quiet "$WORK/$1/list.fpt"; }
ourDefault() { "$CHECK" --quiet "$WORK/$1/list.fpt"; }

# Paired runs of two commands; prints their medians and the median of the ratios, against the
# goal (a ratio at most that). Sets RATIO.
pair() { # set, our name, peer name, goal, our command..., --, peer command...
    local set=$1 ourName=$2 peerName=$3 goal=$4
    shift 4
    local ours=() peer=()
    while [[ $1 != -- ]]; do ours+=("$1"); shift; done
    shift
    peer=("$@")
    local ourTimes=() peerTimes=() ratios=() run a b
    for ((run = 0; run < RUNS; ++run)); do
        a=$(seconds "${ours[@]}")
        b=$(seconds "${peer[@]}")
        ourTimes+=("$a") peerTimes+=("$b")
        ratios+=("$(ratio "$a" "$b")")
    done
    RATIO=$(median "${ratios[@]}")
    local verdict=""
    [[ $goal != - ]] && verdict=$(awk -v r="$RATIO" -v g="$goal" 'BEGIN { print (r <= g ? "within" : "OVER") }')
    printf '%-6s %-24s %7s   %-34s %7s %7s  %s\n' "$set" "$ourName" "$(median "${ourTimes[@]}")" \
        "$peerName" "$(median "${peerTimes[@]}")" "$RATIO" "${verdict:+(goal <= $goal: $verdict)}"
}

runSets() {
    local kernel
    kernel=$("$(dirname "$CHECK")/../bench/batchbench" /dev/null 2>&1 |
        sed -n 's/^0 files in [^,]*, \([^;]*\);.*/\1/p' || true)
    echo "processors: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg); kernel: ${kernel:-unknown}; runs: $RUNS (seconds, medians)"
    printf '%-6s %-24s %7s   %-34s %7s %7s\n' set quorvid-check time peer time ratio
    local set j k best bestK
    for set in $SETS; do
        find "$WORK/$set" -type f -exec cat {} + >/dev/null # into the page cache
        # Every tool must find every file as it was before its time means anything.
        for tool in "ourJobs $set 1" "ourDefault $set" "md5sumCheck $set"; do
            $tool >/dev/null 2>&1 || { echo "checkbench.sh: $tool failed" >&2; exit 1; }
        done
        local jobGoal=- defaultGoal=- plainGoal=-
        case $set in
        1KiB | 4KiB) jobGoal=0.6 defaultGoal=0.7 plainGoal=1.5 ;;
        1MiB) jobGoal=0.10 plainGoal=2 ;;
        100MiB) defaultGoal=0.6 ;;
        esac
        pair "$set" "-j 1" "md5sum -c" "$jobGoal" ourJobs "$set" 1 -- md5sumCheck "$set"
        # The peer at its best: K from one run per process to runs of a few files.
        best="" bestK=""
        for k in $(((countOf[$set] + $(nproc) - 1) / $(nproc))) $(((countOf[$set] + 4 * $(nproc) - 1) / (4 * $(nproc)))) 1; do
            ((k < 1)) && continue
            if [[ $set == 1KiB || $set == 4KiB ]] && ((k == 1)); then continue; fi
            pair "$set" "default" "xargs -P$(nproc) -n $k md5sum" "$defaultGoal" ourDefault "$set" -- xargsRun "$set" "$k"
            if [[ -z $best ]] || awk -v r="$RATIO" -v b="$best" 'BEGIN { exit !(r > b) }'; then
                best=$RATIO bestK=$k
            fi
        done
        echo "$set    default against the best xargs (-n $bestK): $best"
        pair "$set" "default" "plain read, $(nproc) processes" "$plainGoal" ourDefault "$set" -- plainRead "$set"
        for j in 1 2 4 8 "$(nproc)"; do
            ((j > $(nproc))) && continue
            pair "$set" "default" "quorvid-check -j $j" 1.0 ourDefault "$set" -- ourJobs "$set" "$j"
        done
    done

    # Memory bounded by the window whatever the list's length, time linear in it: rows of
    # missing files, so that only the list is read.
    local rows kib seconds
    declare -A peakOf timeOf
    for rows in 100000 5000000; do
        [[ -f $WORK/m$rows.fpt ]] ||
            awk -v n="$rows" 'BEGIN { for (i = 0; i < n; ++i) printf "5D:41:40:2A:BC:4B:2A:76:B9:71:9D:91:10:17:C5:92+missing-file-%08d.txt\r\n", i }' >"$WORK/m$rows.fpt"
        # Every row is NOK (status 1); time writes its figures to a file of their own, since the
        # command's standard error is not wanted.
        /usr/bin/time -o "$WORK/time.txt" -f '%M %e' "$CHECK" --quiet "$WORK/m$rows.fpt" >/dev/null 2>&1 || true
        read -r kib seconds < <(tail -n 1 "$WORK/time.txt")
        peakOf[$rows]=$kib timeOf[$rows]=$seconds
        echo "verify $rows rows: peak $((kib / 1024)) MiB, $seconds s"
    done
    local above=$(((peakOf[5000000] - peakOf[100000]) / 1024))
    echo "5,000,000 rows: $above MiB above 100,000 rows (goal <= 64: $( ((above <= 64)) && echo within || echo OVER));" \
        "time $(ratio "${timeOf[5000000]}" "${timeOf[100000]}") times that of 100,000 rows (linear: 50)"
}

for processors in ${PROCESSORS:-all}; do
    if [[ $processors == all ]]; then
        runSets
    else
        echo "== on $processors processors (taskset -c 0-$((processors - 1))), peers too"
        # The functions run in a child shell bound to those processors, so nproc and every
        # command started from it see only them.
        export -f runSets pair seconds median ratio xargsRun plainRead ourJobs ourDefault md5sumCheck
        export CHECK WORK RUNS SETS
        COUNTS=$(declare -p countOf) taskset -c "0-$((processors - 1))" bash -c 'eval "$COUNTS"; runSets'
    fi
done
