#!/bin/sh
# bench/run.sh [BUILD_DIR]: times travok's copy (CopyEntry in process, under
# SDL's dummy video driver) against "cp -r --reflink=never" on the same inputs
# and prints the ratio travok/cp for
#   (a) one file of 512 MiB,
#   (b) a tree of 2,000 files of 4 KiB in 20 directories,
# and travok's peak memory copying (c) a tree 200 levels deep. Each copy runs
# ROUNDS times (default 5), travok and cp taking turns, each after a sync and
# into a fresh destination; the figures are the medians. The inputs go to
# BENCH_DIR (default BUILD_DIR/bench-work, removed at the end).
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

# compare LABEL NAME: the medians of both and their ratio.
compare() {
    : >"$work/travok.times"
    : >"$work/cp.times"
    for _ in $(seq 1 "$rounds"); do
        run travok "$2"
        echo "$secs" >>"$work/travok.times"
        run cp "$2"
        echo "$secs" >>"$work/cp.times"
    done
    t=$(median <"$work/travok.times")
    c=$(median <"$work/cp.times")
    awk -v l="$1" -v t="$t" -v c="$c" \
        'BEGIN { printf "%s: travok %.3f s, cp %.3f s, ratio travok/cp %.2f\n", l, t, c, t / c }'
}

compare "(a) one 512 MiB file" big.bin
compare "(b) 2,000 files of 4 KiB in 20 directories" tree/
run travok deep/
deepPeak=$peak
run travok empty
awk -v p="$deepPeak" -v b="$peak" \
    'BEGIN { printf "(c) a tree 200 levels deep: travok peak memory %.1f MiB (%.1f MiB copying one empty file)\n", p / 1024, b / 1024 }'
