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
root=$(cd "$(dirname "$0")/.." && pwd -P)
build=$(cd "${1:-$root/build}" 2>/dev/null && pwd -P || echo "${1:-$root/build}")
font=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
rounds=${ROUNDS:-5}

if [ ! -f "$build/CMakeCache.txt" ]; then
    make -C "$root" build BUILD="$build" >/dev/null
fi
cmake --build "$build" --target travok_bench >/dev/null
bench=$build/travok_bench

work=${BENCH_DIR:-$build/bench-work}
rm -rf "$work"
mkdir -p "$work/in"
trap 'rm -rf "$work"' EXIT
in=$work/in

echo "bench: making the inputs in $work"
head -c $((512 * 1024 * 1024)) /dev/urandom >"$in/big.bin"
mkdir "$in/tree"
for d in $(seq -w 0 19); do
    mkdir "$in/tree/d$d"
    head -c $((100 * 4096)) /dev/urandom | (cd "$in/tree/d$d" && split -b 4096 -a 3 -d - f)
done
mkdir "$in/tree1k"
for d in $(seq -w 0 99); do
    mkdir "$in/tree1k/d$d"
    head -c $((200 * 1024)) /dev/urandom | (cd "$in/tree1k/d$d" && split -b 1024 -a 3 -d - f)
done
deep=$in/deep
mkdir "$deep"
level=$deep
for i in $(seq 1 200); do
    level=$level/d
    mkdir "$level"
    echo "$i" >"$level/file"
done
: >"$in/empty"

# run WHO NAME: one copy of in/NAME into a fresh out/; sets secs and peak.
run() {
    rm -rf "$work/out"
    mkdir "$work/out"
    sync
    line=$("$bench" "$1" "$font" "$work/out" "$in" "$2" | grep '^seconds=') || {
        echo "bench: $1 failed on $2" >&2
        exit 1
    }
    diff -r "$in/$2" "$work/out/${2%/}" >/dev/null || {
        echo "bench: $1 copied $2 wrong" >&2
        exit 1
    }
    secs=$(echo "$line" | sed 's/seconds=\([^ ]*\) .*/\1/')
    peak=$(echo "$line" | sed 's/.*peak_kib=//')
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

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
