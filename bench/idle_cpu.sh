#!/usr/bin/env bash
# bench/idle_cpu.sh [BIN] [S]
# CPU time (utime + stime from /proc) that the headless program optivra-shot spends while it idles
# S seconds (default 30): once logged in to the simulated server with 4 cameras, once not logged in.
# BIN is the program folder (default build/bin). Exits 1 when the logged-in figure reaches 1 %.
set -euo pipefail
bin=${1:-build/bin}
seconds=${2:-30}
tick=$(getconf CLK_TCK)
source "$(dirname "$0")/../scripts/simserver.sh"
work=$(mktemp -d)
cleanup() {
    stop_simserver
    rm -rf "$work"
}
trap cleanup EXIT

# The process's utime + stime in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# Runs optivra-shot with the steps; prints the percentage of one core used during its idle step.
idle_percent() {
    local out=$work/out.$RANDOM
    "$bin/optivra-shot" --config "$work/config.$RANDOM" "$@" idle "$seconds" quit >"$out" 2>"$out.err" &
    local pid=$! start= end=
    for _ in $(seq $((600 + seconds * 10))); do
        if [ -z "$start" ] && grep -q '^idle begin' "$out"; then
            start=$(cpu_ticks "$pid")
        fi
        if [ -n "$start" ] && grep -q '^step [0-9]* idle ok' "$out"; then
            end=$(cpu_ticks "$pid")
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    wait "$pid" || true
    if [ -z "$start" ] || [ -z "$end" ]; then
        echo "idle_cpu: the run did not reach its idle step:" >&2
        cat "$out" "$out.err" >&2
        exit 2
    fi
    awk -v d=$((end - start)) -v t="$tick" -v s="$seconds" 'BEGIN { printf "%.2f", d / t / s * 100 }'
}

start_simserver "$bin/simserver" "$work/server" || exit 2

logged=$(idle_percent login "127.0.0.1:$port" admin admin mode 1)
alone=$(idle_percent mode 1)
echo "idle cpu: optivra $logged% of one core over $seconds s (limit 1%); not logged in $alone%"
awk -v p="$logged" 'BEGIN { exit (p < 1.0) ? 0 : 1 }'
