#!/bin/sh
# bench/popup.sh [BUILD_DIR]: what the "Copying" popup costs a copy of many
# small files, in one run for
#   (d) 2,000 files of 4 KiB in 20 directories,
#   (e) 20,000 files of 1 KiB in 100 directories.
# Each tree is copied by CopyEntry (with the popup) and by the same copy
# without it ("bare": CopyTree with an empty observer), under SDL's dummy video
# driver. Prints
#   - the popup's instructions per file: callgrind's count of the copy with
#     the popup less the count without it, over the number of files;
#   - its share of the copy's time: ROUNDS (default 15) copies each way,
#     taking turns, each after a sync into a fresh destination; the share of
#     the best times, and of the medians.
# The inputs go to BENCH_DIR (default BUILD_DIR/bench-popup, removed at the end).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd -P)
build=$(cd "${1:-$root/build}" 2>/dev/null && pwd -P || echo "${1:-$root/build}")
font=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
rounds=${ROUNDS:-15}

if [ ! -f "$build/CMakeCache.txt" ]; then
    make -C "$root" build BUILD="$build" >/dev/null
fi
cmake --build "$build" --target travok_bench >/dev/null
bench=$build/travok_bench

work=${BENCH_DIR:-$build/bench-popup}
rm -rf "$work"
mkdir -p "$work/in"
trap 'rm -rf "$work"' EXIT
in=$work/in

# tree NAME DIRECTORIES FILES SIZE: DIRECTORIES folders of FILES random files.
tree() {
    mkdir "$in/$1"
    for d in $(seq -w 1 "$2"); do
        mkdir "$in/$1/d$d"
        head -c $(($3 * $4)) /dev/urandom | (cd "$in/$1/d$d" && split -b "$4" -a 3 -d - f)
    done
}

echo "bench: making the inputs in $work"
tree small 20 100 4096
tree tiny 100 200 1024

# run WHO NAME: one copy of in/NAME into a fresh out/; sets secs.
run() {
    rm -rf "$work/out"
    mkdir "$work/out"
    sync
    line=$("$bench" "$1" "$font" "$work/out" "$in" "$2" | grep '^seconds=') || {
        echo "bench: $1 failed on $2" >&2
        exit 1
    }
    diff -r "$in/$2" "$work/out/$2" >/dev/null || {
        echo "bench: $1 copied $2 wrong" >&2
        exit 1
    }
    secs=$(echo "$line" | sed 's/seconds=\([^ ]*\) .*/\1/')
}

# instructions WHO NAME: callgrind's count of the copy alone.
instructions() {
    rm -rf "$work/out"
    mkdir "$work/out"
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
        --collect-atstart=no --toggle-collect='BenchCopy*' \
        "$bench" "$1" "$font" "$work/out" "$in" "$2" >/dev/null 2>&1 || {
        echo "bench: $1 failed on $2 under callgrind" >&2
        exit 1
    }
    sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$work/callgrind.out"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

best() {
    sort -g | head -n 1
}

# measure LABEL NAME FILES
measure() {
    with=$(instructions travok "$2")
    without=$(instructions bare "$2")
    : >"$work/travok.times"
    : >"$work/bare.times"
    for _ in $(seq 1 "$rounds"); do
        run travok "$2"
        echo "$secs" >>"$work/travok.times"
        run bare "$2"
        echo "$secs" >>"$work/bare.times"
    done
    tb=$(best <"$work/travok.times")
    bb=$(best <"$work/bare.times")
    tm=$(median <"$work/travok.times")
    bm=$(median <"$work/bare.times")
    awk -v l="$1" -v w="$with" -v wo="$without" -v n="$3" \
        -v tb="$tb" -v bb="$bb" -v tm="$tm" -v bm="$bm" 'BEGIN {
        printf "%s: popup %.0f instructions per file (%.0f with, %.0f without)\n", l, (w - wo) / n, w / n, wo / n
        printf "%s: best %.3f s with, %.3f s without: popup %.1f %% of the copy;", l, tb, bb, 100 * (tb - bb) / tb
        printf " median %.3f s with, %.3f s without: %.1f %%\n", tm, bm, 100 * (tm - bm) / tm
    }'
}

measure "(d) 2,000 files of 4 KiB" small 2000
measure "(e) 20,000 files of 1 KiB" tiny 20000
