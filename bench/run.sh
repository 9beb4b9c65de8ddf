#!/bin/sh
# bench/run.sh [BUILD_DIR]: times travok's copy (CopyEntry in process, under
# SDL's dummy video driver, flushed before it counts as done) against
# "cp -r --reflink=never" and against "cp -r --reflink=never && sync" on the
# same inputs, and prints the ratios for
#   (a) one file of 512 MiB,
#   (b) a tree of 2,000 files of 4 KiB in 20 directories,
#   (d) a tree of 20,000 files of 1 KiB in 100 directories,
# with the flush's share of travok's time (against the same copy without its
# flush), and travok's peak memory copying (c) a tree 200 levels deep. Each
# copy runs ROUNDS times (default 5), the copiers taking turns, each after a
# sync and into a fresh destination; the figures are the medians. The inputs
# go to BENCH_DIR (default BUILD_DIR/bench-work, removed at the end).
set -eu
rounds=${ROUNDS:-5}
work_name=bench-work
. "$(dirname "$0")/copy_common.sh"

echo "bench: making the inputs in $work"
head -c $((512 * 1024 * 1024)) /dev/urandom >"$in/big.bin"
tree tree 20 100 4096
tree tree1k 100 200 1024
deep=$in/deep
mkdir "$deep"
level=$deep
for i in $(seq 1 200); do
    level=$level/d
    mkdir "$level"
    echo "$i" >"$level/file"
done
: >"$in/empty"

# compare LABEL NAME: the medians of each copier and the ratios.
compare() {
    for who in travok travok-noflush cp cpsync; do
        : >"$work/$who.times"
    done
    for _ in $(seq 1 "$rounds"); do
        for who in travok travok-noflush cp cpsync; do
            run "$who" "$2"
            echo "$secs" >>"$work/$who.times"
        done
    done
    t=$(median <"$work/travok.times")
    n=$(median <"$work/travok-noflush.times")
    c=$(median <"$work/cp.times")
    s=$(median <"$work/cpsync.times")
    awk -v l="$1" -v t="$t" -v n="$n" -v c="$c" -v s="$s" 'BEGIN {
        printf "%s: travok %.3f s, cp %.3f s, cp && sync %.3f s; travok/cp %.2f, travok/(cp && sync) %.2f, flush %.0f%% of travok\n",
            l, t, c, s, t / c, t / s, (t > n ? 100 * (t - n) / t : 0) }'
}

compare "(a) one 512 MiB file" big.bin
compare "(b) 2,000 files of 4 KiB in 20 directories" tree/
compare "(d) 20,000 files of 1 KiB in 100 directories" tree1k/
run travok deep/
deepPeak=$peak
run travok empty
awk -v p="$deepPeak" -v b="$peak" \
    'BEGIN { printf "(c) a tree 200 levels deep: travok peak memory %.1f MiB (%.1f MiB copying one empty file)\n", p / 1024, b / 1024 }'
