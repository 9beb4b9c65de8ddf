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

# switches PID: the context switches the process has made so far, given up
# (a sleep, a wait) and forced; each one given up is a wakeup.
switches() {
    awk '/^voluntary_ctxt_switches/ { v = $2 } /^nonvoluntary_ctxt_switches/ { n = $2 }
        END { print v + n }' "/proc/$1/status"
}

# idle_figures PID: the process's CPU time over $idle_seconds, in per cent of
# a core, and its context switches a second over the same time.
idle_figures() {
    sleep 2 # let it settle after its start
    cpu_before=$(cpu_ns "$1")
    sw_before=$(switches "$1")
    sleep "$idle_seconds"
    cpu_after=$(cpu_ns "$1")
    sw_after=$(switches "$1")
    awk -v d=$((cpu_after - cpu_before)) -v w=$((sw_after - sw_before)) -v s="$idle_seconds" \
        'BEGIN { printf "%.2f%% of a core, %.1f wakeups a second", d / (s * 1e7), w / s }'
}

# syscalls PID: with STRACE_SECONDS set and strace at hand, the system calls
# the process makes in that time, a line each, with their count.
syscalls() {
    [ -n "${STRACE_SECONDS:-}" ] && command -v strace >/dev/null || return 0
    timeout -s INT "$STRACE_SECONDS" strace -c -p "$1" -o "$SCRATCH/strace" 2>/dev/null
    awk -v s="$STRACE_SECONDS" 'NR > 2 && $NF != "total" && $1 !~ /^-/ {
        printf "    %s: %.1f a second%s\n", $NF, $4 / s, ($5 ~ /^[0-9]+$/ ? ", " $5 " failed" : "") }' \
        "$SCRATCH/strace"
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

# Idle: travok in its browser, against a loop that only delays and polls (10 ms
# as a busy frame, 40 ms as an idle one), and the same that flips too.
start_travok "$TRAVOK_BUNDLE"
travok_pid=$(cat "$SCRATCH/pid")
travok_idle=$(idle_figures "$travok_pid")
travok_calls=$(syscalls "$travok_pid")
enter graphics "$TRAVOK_BUNDLE"
go_up "$TRAVOK_BUNDLE/graphics"
press Right
press Select
browse_peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$travok_pid/status")
quit
wait_exit 10 || fail "travok did not quit"

start_floor "$build/bench/bench_bare_loop" --no-flip
bare_noflip=$(idle_figures "$floor_pid")
bare_calls=$(syscalls "$floor_pid")
stop_floor
start_floor "$build/bench/bench_bare_loop" --no-flip --pause 40
bare_slow=$(idle_figures "$floor_pid")
stop_floor
start_floor "$build/bench/bench_bare_loop"
bare_flip=$(idle_figures "$floor_pid")
stop_floor

echo "idle over ${idle_seconds} s: travok ${travok_idle} (target at most 0.5% and 30 a second)"
[ -n "$travok_calls" ] && echo "$travok_calls"
echo "  bare 10 ms loop without a flip: ${bare_noflip}"
[ -n "$bare_calls" ] && echo "$bare_calls"
echo "  bare 40 ms loop without a flip: ${bare_slow}"
echo "  bare 10 ms loop with a flip every frame: ${bare_flip}"
echo "memory: peak resident while browsing $((browse_peak / 1024)).$(((browse_peak % 1024) * 10 / 1024)) MiB (target under 16 MiB)"
[ -n "${IDLE_ONLY:-}" ] && exit 0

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

