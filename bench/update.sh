#!/bin/sh
# bench/update.sh [BUILD_DIR [OTHER_BUILD_DIR]]: times the update of a backup (the engine's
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
# removed at the end). With OTHER_BUILD_DIR (another version, say main's),
# its updates run in the same rounds on the same inputs, in turn with
# BUILD_DIR's (each on a backup of its own, made by the same fresh copy), and
# are printed beside them; the copies are BUILD_DIR's. In the same rounds, on
# one more such backup, bench_update_floor makes the 10 % update with nothing
# but the kernel calls it needs (no plan, no journal, no checks): the floor.
set -eu
rounds=${ROUNDS:-5}
work_name=bench-update
other=${2:-}
. "$(dirname "$0")/copy_common.sh"
if [ -n "$other" ]; then
    cmake --build "$other" --target travok_bench >/dev/null
    other_bench=$(cd "$other" && pwd -P)/travok_bench
fi
cmake --build "$build" --target bench_update_floor >/dev/null
floor=$build/bench/bench_update_floor

echo "bench: making the inputs in $work"
tree tree1k 100 200 1024
tree tree2k 100 20 1024

# timed WHO NAME DEST [BENCH]: one run into DEST as it is; sets secs and said.
timed() {
    sync
    line=$("${4:-$bench}" "$1" "$font" "$3" "$in" "$2" | grep '^seconds=') || {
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

# updates WHAT DEST: BUILD_DIR's update of DEST, and OTHER_BUILD_DIR's of
# DEST-other (a copy of DEST) when given, in turn, the first one each round
# in turn; the times go to WHAT.times and WHAT-other.times.
updates() {
    order="this other"
    [ $((round % 2)) -eq 1 ] && order="other this"
    for who in $order; do
        if [ "$who" = this ]; then
            timed update tree1k/ "$2"
            echo "$secs" >>"$work/$1.times"
            echo "bench: $1: $said"
        elif [ -n "$other" ]; then
            timed update tree1k/ "$2-other" "$other_bench"
            echo "$secs" >>"$work/$1-other.times"
            echo "bench: $1 (other): $said"
        fi
    done
}

for f in copy same ten write same-other ten-other floor; do : >"$work/$f.times"; done
round=0
for _ in $(seq 1 "$rounds"); do
    round=$((round + 1))
    rm -rf "$work/out" "$work/out-other" "$work/out-floor"
    mkdir "$work/out"
    timed bare tree1k/ "$work/out"
    echo "$secs" >>"$work/copy.times"
    # The other backups made by the same copy, not by cp -a, which lays a
    # tree out otherwise (on ext4 and FAT an update of a cp -a copy takes
    # longer): each update starts from a backup made the same way.
    for o in ${other:+out-other} out-floor; do
        mkdir "$work/$o"
        timed bare tree1k/ "$work/$o"
    done
    updates same "$work/out"
    change_tenth
    updates ten "$work/out"
    sync
    line=$("$floor" "$in/tree1k" "$work/out-floor/tree1k") || {
        echo "bench: the floor failed" >&2
        exit 1
    }
    echo "$line" | sed 's/seconds=\([^ ]*\) .*/\1/' >>"$work/floor.times"
    echo "bench: floor: $line"
    for o in out ${other:+out-other} out-floor; do
        diff -r "$in/tree1k" "$work/$o/tree1k" >/dev/null || {
            echo "bench: the update left the backup ($o) unlike its source" >&2
            exit 1
        }
    done
    rm -rf "$work/out-other" "$work/out-floor"
    rm -rf "$work/out"
    mkdir "$work/out"
    timed bare tree2k/ "$work/out"
    echo "$secs" >>"$work/write.times"
done
c=$(median <"$work/copy.times")
s=$(median <"$work/same.times")
t=$(median <"$work/ten.times")
w=$(median <"$work/write.times")
report() {
    awk -v c="$c" -v s="$1" -v t="$2" -v w="$w" -v who="$3" 'BEGIN {
    printf "(u0)%s nothing changed: update %.3f s, fresh copy %.3f s: %.2f x the copy (target at most 0.5 x): %s\n",
        who, s, c, s / c, s <= 0.5 * c ? "met" : "NOT met"
    printf "(u10)%s 10 %% changed: update %.3f s; 0.2 x the copy %.3f s + writing 2,000 files %.3f s = %.3f s: %s\n",
        who, t, 0.2 * c, w, 0.2 * c + w, t <= 0.2 * c + w ? "met" : "NOT met"
}'
}
report "$s" "$t" ""
awk -v f="$(median <"$work/floor.times")" -v t="$t" -v b="$(awk -v c="$c" -v w="$w" 'BEGIN { print 0.2 * c + w }')" 'BEGIN {
    printf "(u10) floor: the same update with only the kernel calls it needs %.3f s: %.2f x the target, the update %.2f x the floor\n",
        f, f / b, t / f
}'
if [ -n "$other" ]; then
    report "$(median <"$work/same-other.times")" "$(median <"$work/ten-other.times")" " $other"
fi
# The spread of each figure: a wide one says the machine was noisy.
for f in copy write same ten ${other:+same-other ten-other} floor; do
    sort -g "$work/$f.times" | awk -v f="$f" '{ v[NR] = $1 } END { printf "bench: %s %.3f..%.3f s\n", f, v[1], v[NR] }'
done
