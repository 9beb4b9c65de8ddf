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
rounds=${ROUNDS:-15}
work_name=bench-popup
. "$(dirname "$0")/copy_common.sh"

echo "bench: making the inputs in $work"
tree small 20 100 4096
tree tiny 100 200 1024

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
