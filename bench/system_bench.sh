#!/bin/sh
# The whole program's costs, each against a floor measured in the same run on
# the same machine: CPU while idling in the browser, time from exec to the
# first picture, and peak memory while browsing. Prints one line per figure.
#
# Usage: sh bench/system_bench.sh BUILD_DIR (with the benchmarks built).
set -u
build=$(cd "${1:?usage: system_bench.sh BUILD_DIR}" && pwd)
TRAVOK_SOURCE=$(cd "$(dirname "$0")/.." && pwd)
TRAVOK_BUNDLE=$build/bundle
TRAVOK_FONT=${TRAVOK_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
TRAVOK_WORK=$build/bench-work
export TRAVOK_SOURCE TRAVOK_BUNDLE TRAVOK_FONT TRAVOK_WORK
. "$TRAVOK_SOURCE/tools/driver.sh"

idle_seconds=${IDLE_SECONDS:-10}
start_runs=${START_RUNS:-21}

# Nanoseconds a process has spent on a CPU so far.
cpu_ns() {
    cut -d' ' -f1 "/proc/$1/schedstat"
}

# share PID: the process's CPU time over $idle_seconds, in per cent of a core.
share() {
    sleep 1 # let it settle after its start
    before=$(cpu_ns "$1")
    sleep "$idle_seconds"
    after=$(cpu_ns "$1")
    awk -v d=$((after - before)) -v s="$idle_seconds" 'BEGIN { printf "%.2f", d / (s * 1e7) }'
}

# A floor program under the same Xvfb, in the background; sets floor_pid.
start_floor() {
    "$@" >/dev/null 2>&1 &
    floor_pid=$!
}

stop_floor() {
    kill "$floor_pid" 2>/dev/null
    wait "$floor_pid" 2>/dev/null
}

start_display

# Idle: travok in its browser, against a loop that only delays, polls and flips.
start_travok "$TRAVOK_BUNDLE"
travok_idle=$(share "$(cat "$SCRATCH/pid")")
enter graphics "$TRAVOK_BUNDLE"
go_up "$TRAVOK_BUNDLE/graphics"
press Right
press Select
browse_peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$(cat "$SCRATCH/pid")/status")
quit
wait_exit 10 || fail "travok did not quit"

start_floor "$build/bench/bench_bare_loop"
bare_flip=$(share "$floor_pid")
stop_floor
start_floor "$build/bench/bench_bare_loop" --no-flip
bare_noflip=$(share "$floor_pid")
stop_floor

echo "idle: travok ${travok_idle}% of a core over ${idle_seconds} s;" \
    "bare loop with a flip every frame ${bare_flip}%, without ${bare_noflip}% (target at most 1%)"

# Start-up: exec to the first flip, median of $start_runs runs, against the
# same for a program that only opens the screen and the fonts.
median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

time_first_flip() {
    i=0
    while [ "$i" -lt "$start_runs" ]; do
        (cd "$TRAVOK_BUNDLE" && FIRST_FLIP_FILE=$SCRATCH/flip \
            LD_PRELOAD=$build/bench/libbench_first_flip.so \
            "$build/bench/bench_stopwatch" "$@" 2>/dev/null)
        i=$((i + 1))
    done | median
}

travok_start=$(time_first_flip ./travok -f "$TRAVOK_FONT")
floor_start=$(time_first_flip "$build/bench/bench_empty_start" "$TRAVOK_FONT")
awk -v t="$travok_start" -v f="$floor_start" 'BEGIN {
    printf "start-up: travok %.1f ms to its first flip, an empty SDL program %.1f ms: %.2f x the floor (target at most 1.5)\n", t, f, t / f }'

echo "memory: peak resident while browsing $((browse_peak / 1024)).$(((browse_peak % 1024) * 10 / 1024)) MiB (target under 16 MiB)"
