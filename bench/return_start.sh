#!/bin/sh
# Instructions from a launched program's end to travok's first frame after
# the return, against a cold start of travok (from its exec to its first
# SDL_Flip), all counted by callgrind. The return is the sum of:
#   the shell's part from the program's end on (see shell_side): the
#     script's tail, the timer and its sleep, the rm of the FIFO. Here
#     travok's folder has no start file, so the script ends after its record
#     instead of exec'ing it (callgrind keeps only the last image of a
#     process that execs). The line gives as well the figure with all of the
#     shell's processes counted whole, from before the program's start;
#   the start file travok.dge up to its exec of ./travok (run where there is
#     no ./travok, for the same reason);
#   travok's start with the record, the log and the state file the launch
#     left (both panes in its folder), up to its first flip: the "Launch"
#     popup comes after it.
# The cold start is travok's first start in the same folder, with none of
# those files. Run under SDL's dummy video driver with libbench_first_flip.so
# preloaded into travok, which ends it at its first flip; medians of RUNS (3).
# A process that execs keeps only its last image's counts, so the few
# instructions of a forked shell before it execs a tool are not counted.
# Prints one line, for the system's /bin/sh and its tools. (BusyBox's sh is
# not measured: it runs its applets in forked shells, and callgrind can tell
# a fork only by the name of its function, which a static BusyBox does not
# keep; a forked child's counts begin with its parent's.)
#
# Usage: sh bench/return_start.sh BUILD_DIR (a native build, benchmarks built).
set -eu
build=$(cd "${1:?usage: return_start.sh BUILD_DIR}" && pwd)
font=${TRAVOK_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
runs=${RUNS:-3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
preload=$build/bench/libbench_first_flip.so
home=$out/travok
cp -r "$build/bundle" "$home"
rm -f "$home/travok.state" "$home/travok.journal" "$home/launch.log" "$home/launch.status"
home=$(cd "$home" && pwd -P)
mkdir "$out/bare" "$out/dge" "$out/run"
cp "$home/travok.dge" "$out/dge/"
printf '#!/bin/sh\necho "the program says one line"\nexit 3\n' >"$out/run/program"
chmod +x "$out/run/program"

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# sum_counts DIR [SKIP]: the instructions of all callgrind files in DIR but
# those of the command SKIP. A forked child starts with its parent's counts,
# so every process dumps its counts (and starts again from 0) before each
# fork: each instruction is in one file.
sum_counts() {
    for f in "$1"/cg.*; do
        if [ -n "${2:-}" ] && grep -q "^cmd: *$2" "$f"; then
            continue
        fi
        awk '/^summary:/ { print $2 }' "$f"
    done | awk '{ s += $1 } END { print s }'
}

travok_start() {
    (cd "$home" && SDL_VIDEODRIVER=dummy LD_PRELOAD=$preload \
        valgrind --tool=callgrind --callgrind-out-file="$out/callgrind" ./travok -f "$font" \
        >/dev/null 2>&1) || true
    awk '/^summary:/ { print $2 }' "$out/callgrind"
}

# shell_side: "UPPER AFTER": the instructions of the launch's shell and every
# process it starts but the program: all of them (UPPER), and those from the
# program's end on (AFTER): the shell's counts dumped after the program's own
# were written at its exit, and the processes started after the program but
# the copy's tee and cat, which start with it (at its end they read the last
# bytes and the end of the file).
shell_side() {
    rm -rf "$out/cg" && mkdir "$out/cg"
    valgrind --tool=callgrind --trace-children=yes --dump-before=_Fork \
        --callgrind-out-file="$out/cg/cg.%p" "$build/bench/bench_launch_chain" "$out/bare" \
        "$home" "$out/run" "$out/run/program" -f "$font" >/dev/null 2>&1 &
    shell=$!
    wait "$shell" || true
    sleep 3 # the timer's sleep, if it was left running
    upper=$(sum_counts "$out/cg" "$out/run/program")
    program=$(grep -l "^cmd: *$out/run/program" "$out/cg"/cg.* | head -n 1)
    ended=$(find "$program" -printf '%T@')
    pid=${program##*/cg.}
    after=$(find "$out/cg" -name 'cg.*' -printf '%T@ %f\n' | while read -r at name; do
        file=$out/cg/$name
        p=${name#cg.}
        p=${p%%.*}
        if [ "$p" = "$shell" ]; then
            awk -v a="$at" -v e="$ended" 'BEGIN { exit !(a > e) }' || continue
        elif [ "$p" -le "$pid" ] || grep -q '^cmd: *[^ ]*/\(tee\|cat\)\( \|$\)' "$file"; then
            continue
        fi
        awk '/^summary:/ { print $2 }' "$file"
    done | awk '{ s += $1 } END { print s + 0 }')
    echo "$upper $after"
}

start_file() {
    rm -rf "$out/cg" && mkdir "$out/cg"
    (cd "$out/dge" && valgrind --tool=callgrind --trace-children=yes --dump-before=_Fork \
        --callgrind-out-file="$out/cg/cg.%p" "$launch_shell" ./travok.dge -f "$font" >/dev/null 2>&1) || true
    sum_counts "$out/cg"
}

cold=$(for i in $(seq "$runs"); do travok_start; done | median)

# measure SHELL: the line for the launch's shell SHELL, with the tools found
# first in PATH.
measure() {
    launch_shell=$1
    rm -f "$home/travok.state" "$home/launch.log" "$home/launch.status"
    sides=$(for i in $(seq "$runs"); do shell_side; done)
    upper=$(echo "$sides" | awk '{ print $1 }' | median)
    after=$(echo "$sides" | awk '{ print $2 }' | median)
    [ -s "$home/launch.status" ] || { echo "return_start: the script left no record" >&2; exit 1; }
    dge=$(for i in $(seq "$runs"); do start_file; done | median)
    hex() {
        printf '%s' "$1" | od -An -tx1 | tr -d ' \n'
    }
    {
        echo "travok state 1"
        echo "focus $(hex left)"
        echo "left.directory $(hex "$home")"
        echo "left.entry $(hex travok.dge)"
        echo "right.directory $(hex "$home")"
        echo "right.entry $(hex graphics/)"
    } >"$home/travok.state"
    cp "$home/launch.status" "$out/record"
    back=$(for i in $(seq "$runs"); do
        cp "$out/record" "$home/launch.status"
        travok_start
    done | median)
    awk -v c="$cold" -v s="$after" -v u="$upper" -v d="$dge" -v b="$back" -v sh="$(readlink -f "$1")" 'BEGIN {
        r = s + d + b
        printf "return from a launch (%s): %.2f M instructions from the program'"'"'s end to the first flip (shell %.2f M, start file %.2f M, travok %.2f M), a cold start %.2f M: %.3f x (target at most 1.2); with all of the shell'"'"'s %.2f M: %.3f x\n", sh, r / 1e6, s / 1e6, d / 1e6, b / 1e6, c / 1e6, r / c, u / 1e6, (u + d + b) / c }'
}

measure /bin/sh
