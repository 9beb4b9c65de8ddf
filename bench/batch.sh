#!/bin/sh
# bench/batch.sh [BUILD_DIR]: times a batch copy of marked files (every
# entry of a folder marked and copied with Y, in process under SDL's dummy
# video driver, popup, output lines and journal as the program has them)
# against "cp -r --reflink=never" of the same files followed by sync, and
# prints the ratios for
#   (f) 1,000 files of 4 KiB,
#   (g) 10,000 files of 4 KiB,
#   (h) 20 files of 25 MiB.
# Each copy runs ROUNDS times (default 5), the copiers taking turns, each
# after a sync and into a fresh destination; the figures are the medians.
# BASE_BUILD, when set, names the build folder of another version (an earlier
# commit's, say), whose batch takes its turn in the same rounds, so that the
# two are compared side by side.
# The inputs go to BENCH_DIR (default BUILD_DIR/bench-batch, removed at the
# end); the journal lives beside them, on the same file system, as travok's
# own folder on the card does.
set -eu
rounds=${ROUNDS:-5}
work_name=bench-batch
. "$(dirname "$0")/copy_common.sh"

export TRAVOK_BENCH_JOURNAL="$work/journal"
mkdir "$TRAVOK_BENCH_JOURNAL"

copiers="batch cpsync"
if [ -n "${BASE_BUILD:-}" ]; then
    base_bench=$(cd "$BASE_BUILD" && pwd -P)/travok_bench
    cmake --build "$BASE_BUILD" --target travok_bench >/dev/null
    copiers="base batch cpsync"
fi

echo "bench: making the inputs in $work"
# files NAME COUNT SIZE: one folder of COUNT random files of SIZE bytes.
files() {
    mkdir "$in/$1"
    head -c $(($2 * $3)) /dev/urandom | (cd "$in/$1" && split -b "$3" -a 5 -d - f)
}
files small1000 1000 4096
files small10000 10000 4096
files big20 20 $((25 * 1024 * 1024))

# compare LABEL NAME TARGET: the medians of each copier, their ratio, and
# whether it is within TARGET.
compare() {
    for who in $copiers; do
        : >"$work/$who.times"
    done
    for _ in $(seq 1 "$rounds"); do
        for who in $copiers; do
            if [ "$who" = base ]; then
                bench_now=$bench
                bench=$base_bench
                run batch "$2"
                bench=$bench_now
            else
                run "$who" "$2"
            fi
            echo "$secs" >>"$work/$who.times"
        done
    done
    if [ -n "${BASE_BUILD:-}" ]; then
        b=$(median <"$work/base.times")
        awk -v l="$1" -v b="$b" -v s="$(median <"$work/cpsync.times")" \
            -v lo="$(sort -g "$work/base.times" | head -n 1)" \
            -v hi="$(sort -g "$work/base.times" | tail -n 1)" 'BEGIN {
            printf "%s: base batch %.3f s (%.3f-%.3f); base/(cp && sync) %.2f\n", l, b, lo, hi, b / s }'
    fi
    t=$(median <"$work/batch.times")
    s=$(median <"$work/cpsync.times")
    awk -v l="$1" -v t="$t" -v s="$s" -v target="$3" \
        -v lo="$(sort -g "$work/batch.times" | head -n 1)" \
        -v hi="$(sort -g "$work/batch.times" | tail -n 1)" \
        -v slo="$(sort -g "$work/cpsync.times" | head -n 1)" \
        -v shi="$(sort -g "$work/cpsync.times" | tail -n 1)" 'BEGIN {
        printf "%s: batch %.3f s (%.3f-%.3f), cp && sync %.3f s (%.3f-%.3f); batch/(cp && sync) %.2f, target <= %s: %s\n",
            l, t, lo, hi, s, slo, shi, t / s, target, t / s <= target ? "met" : "not met" }'
}

compare "(f) 1,000 files of 4 KiB" small1000 1.1
compare "(g) 10,000 files of 4 KiB" small10000 1.1
compare "(h) 20 files of 25 MiB" big20 1.05
