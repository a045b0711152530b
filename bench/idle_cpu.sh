#!/usr/bin/env bash
# bench/idle_cpu.sh [BIN] [S] [ROUNDS]
# What the headless program optivra-shot costs while it idles S seconds (default 20) logged in to
# the simulated server with 16 cameras and nothing open: CPU (utime + stime of the whole process,
# /proc/PID/stat) in % of one core, and wake-ups per second (voluntary context switches of every
# thread, /proc/PID/task/*/status). ROUNDS runs (default 3) give medians with their spread; one run
# not logged in is shown for comparison. The busiest threads of the last round go to standard error.
# BIN is the program folder (default build/bin). Exits 1 when a measure misses its goal.
set -euo pipefail
bin=${1:-build/bin}
seconds=${2:-20}
rounds=${3:-3}
cameras=16
cpu_goal=0.30
wakeup_goal=20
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

# One line per thread: its id, voluntary context switches and name.
thread_switches() {
    local task
    for task in /proc/"$1"/task/*; do
        awk -v tid="${task##*/}" '/^Name:/ { name = $2 } /^voluntary_ctxt_switches:/ { n = $2 }
            END { if (n != "") print tid, n, name }' "$task/status" 2>/dev/null || true
    done
}

# Runs optivra-shot with the steps; prints "CPU% wake-ups/s" of its idle step. A thread that ends
# during the step loses its wake-ups; one that starts counts from zero.
idle_figures() {
    local out=$work/out.$RANDOM
    "$bin/optivra-shot" --config "$work/config.$RANDOM" "$@" idle "$seconds" quit >"$out" 2>"$out.err" &
    local pid=$! start= end=
    for _ in $(seq $((600 + seconds * 10))); do
        if [ -z "$start" ] && grep -q '^idle begin' "$out"; then
            start=$(cpu_ticks "$pid")
            thread_switches "$pid" >"$out.before"
        fi
        if [ -n "$start" ] && grep -q '^step [0-9]* idle ok' "$out"; then
            end=$(cpu_ticks "$pid")
            thread_switches "$pid" >"$out.after"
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
    awk -v s="$seconds" 'NR == FNR { before[$1] = $2; next }
        { printf "%8.2f/s  %s (thread %s)\n", ($2 - before[$1]) / s, $3, $1 }' \
        "$out.before" "$out.after" | sort -rn >"$work/threads"
    awk -v d=$((end - start)) -v t="$tick" -v s="$seconds" 'NR == FNR { before[$1] = $2; next }
        { w += $2 - before[$1] } END { printf "%.3f %.2f\n", d / t / s * 100, w / s }' \
        "$out.before" "$out.after"
}

# Median, lowest and highest of the numbers on standard input.
spread() {
    sort -n | awk '{ v[NR] = $1 } END { printf "%.3f %.3f %.3f\n", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

start_simserver "$bin/simserver" "$work/server" "$cameras" || exit 2

for round in $(seq "$rounds"); do
    idle_figures login "127.0.0.1:$port" admin admin mode 1 >>"$work/rounds"
    echo "  round $round: $(awk 'END { printf "%s %% of a core, %s wake-ups/s", $1, $2 }' "$work/rounds")"
done
echo "busiest threads of the last round (wake-ups/s):" >&2
head -n 8 "$work/threads" >&2
read -r alone_cpu alone_wakeups < <(idle_figures mode 1)
read -r cpu cpu_low cpu_high < <(cut -d' ' -f1 "$work/rounds" | spread)
read -r wakeups wakeups_low wakeups_high < <(cut -d' ' -f2 "$work/rounds" | spread)
echo "idle, logged in to $cameras cameras, $seconds s x $rounds: $cpu % of a core ($cpu_low-$cpu_high)," \
    "$wakeups wake-ups/s ($wakeups_low-$wakeups_high); not logged in $alone_cpu %, $alone_wakeups/s"
awk -v cpu="$cpu" -v cg="$cpu_goal" -v w="$wakeups" -v wg="$wakeup_goal" 'BEGIN {
    printf "cpu-percent ratio=%.2f goal=<=%.2f %s\n", cpu, cg, cpu <= cg ? "ok" : "short"
    printf "wakeups-per-second ratio=%.2f goal=<=%.2f %s\n", w, wg, w <= wg ? "ok" : "short"
    exit (cpu <= cg && w <= wg) ? 0 : 1 }'
