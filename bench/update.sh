#!/bin/sh
# bench/update.sh [BUILD_DIR]: times the update of a backup (the engine's
# UpdateTree, flushed as it publishes) against a fresh copy of the same tree
# (the engine's CopyTree, "bare"), on a tree of 20,000 files of 1 KiB in 100
# directories:
#   (u0) an update where nothing changed, against at most 0.5 x the copy;
#   (u10) an update where 10 % of the files changed (every tenth, rewritten
#         with a later time), against at most 0.2 x the copy plus the time to
#         write that 10 % (a fresh copy of 2,000 files of 1 KiB in 100
#         directories).
# Each figure runs ROUNDS times (default 5) after a sync; the figures are the
# medians. The inputs go to BENCH_DIR (default BUILD_DIR/bench-update,
# removed at the end).
set -eu
rounds=${ROUNDS:-5}
work_name=bench-update
. "$(dirname "$0")/copy_common.sh"

echo "bench: making the inputs in $work"
tree tree1k 100 200 1024
tree tree2k 100 20 1024

# timed WHO NAME DEST: one run into DEST as it is; sets secs and said.
timed() {
    sync
    line=$("$bench" "$1" "$font" "$3" "$in" "$2" | grep '^seconds=') || {
        echo "bench: $1 failed on $2" >&2
        exit 1
    }
    secs=$(echo "$line" | sed 's/seconds=\([^ ]*\) .*/\1/')
    said=$(echo "$line" | sed 's/^seconds=[^ ]* peak_kib=[^ ]* *//')
}

# Rewrites every tenth file of the tree with new bytes, a minute later.
change_tenth() {
    find "$in/tree1k" -type f | sort | awk 'NR % 10 == 0' | while IFS= read -r f; do
        head -c 1024 /dev/urandom >"$f"
        touch -d "@$(($(date +%s) + 60))" "$f"
    done
}

for f in copy same ten write; do : >"$work/$f.times"; done
for _ in $(seq 1 "$rounds"); do
    rm -rf "$work/out"
    mkdir "$work/out"
    timed bare tree1k/ "$work/out"
    echo "$secs" >>"$work/copy.times"
    timed update tree1k/ "$work/out"
    echo "$secs" >>"$work/same.times"
    echo "bench: nothing changed: $said"
    change_tenth
    timed update tree1k/ "$work/out"
    echo "$secs" >>"$work/ten.times"
    echo "bench: 10 % changed: $said"
    diff -r "$in/tree1k" "$work/out/tree1k" >/dev/null || {
        echo "bench: the update left the backup unlike its source" >&2
        exit 1
    }
    rm -rf "$work/out"
    mkdir "$work/out"
    timed bare tree2k/ "$work/out"
    echo "$secs" >>"$work/write.times"
done
c=$(median <"$work/copy.times")
s=$(median <"$work/same.times")
t=$(median <"$work/ten.times")
w=$(median <"$work/write.times")
awk -v c="$c" -v s="$s" -v t="$t" -v w="$w" 'BEGIN {
    printf "(u0) nothing changed: update %.3f s, fresh copy %.3f s: %.2f x the copy (target at most 0.5 x): %s\n",
        s, c, s / c, s <= 0.5 * c ? "met" : "NOT met"
    printf "(u10) 10 %% changed: update %.3f s; 0.2 x the copy %.3f s + writing 2,000 files %.3f s = %.3f s: %s\n",
        t, 0.2 * c, w, 0.2 * c + w, t <= 0.2 * c + w ? "met" : "NOT met"
}'
