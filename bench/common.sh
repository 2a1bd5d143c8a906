# Helpers that the benchmark scripts share; sourced, not run.

# Stops the script when one of the tools is missing.
needTools() { # script name, tools...
    local script=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$script: $tool is missing" >&2; exit 2; }
    done
}

# Sets WORK to a fresh folder under BENCH_DIR (default /tmp), removed when the script ends.
makeWorkFolder() { # name
    local parent=${BENCH_DIR:-/tmp}
    mkdir -p "$parent"
    WORK=$(mktemp -d "$parent/$1.XXXXXX")
    trap 'rm -rf "$WORK"' EXIT
}

# Seconds a command takes, its output thrown away; whether it succeeded is checked elsewhere.
seconds() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
}

median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'
}

# A sparse file of size bytes with a few bytes written at either end, past 4 GiB when asked for.
makeSparse() { # file, size
    truncate -s "$2" "$1"
    printf 'first bytes' | dd of="$1" conv=notrunc status=none
    printf 'last bytes' | dd of="$1" bs=1 seek=$(($2 - 10)) conv=notrunc status=none
}
