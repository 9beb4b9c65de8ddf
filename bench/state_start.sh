#!/bin/sh
# Instructions from the exec to the first SDL_Flip of travok started in a copy
# of its staged folder, without a state file and with one that names that
# folder for both panes (an entry placed in each). The state file is itself
# an entry of that folder, drawn in its first picture; the third count, with
# an empty travok.state (passed over, as a damaged one is), lists and draws
# the same rows without a state, so the difference from it is what reading
# the state and starting from it costs. Run
# under SDL's dummy video driver with libbench_first_flip.so preloaded, which
# ends the process at its first flip (so nothing is written back), and
# counted by callgrind; the median of RUNS (3) counts of each. Prints one line.
#
# Usage: sh bench/state_start.sh BUILD_DIR (a native build, benchmarks built).
set -eu
build=$(cd "${1:?usage: state_start.sh BUILD_DIR}" && pwd)
font=${TRAVOK_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
runs=${RUNS:-3}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
preload=$build/bench/libbench_first_flip.so
home=$out/travok
cp -r "$build/bundle" "$home"
rm -f "$home/travok.state" "$home/travok.journal"
home=$(cd "$home" && pwd -P)

count() {
    (cd "$home" && SDL_VIDEODRIVER=dummy LD_PRELOAD=$preload \
        valgrind --tool=callgrind --callgrind-out-file="$out/callgrind" ./travok -f "$font" \
        >/dev/null 2>&1) || true
    awk '/^summary:/ { print $2 }' "$out/callgrind"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

hex() {
    printf '%s' "$1" | od -An -tx1 | tr -d ' \n'
}

without=$(for i in $(seq "$runs"); do count; done | median)
: >"$home/travok.state"
empty=$(for i in $(seq "$runs"); do count; done | median)
{
    echo "travok state 1"
    echo "focus $(hex right)"
    echo "left.directory $(hex "$home")"
    echo "left.entry $(hex travok.dge)"
    echo "right.directory $(hex "$home")"
    echo "right.entry $(hex graphics/)"
} >"$home/travok.state"
with=$(for i in $(seq "$runs"); do count; done | median)
awk -v a="$without" -v b="$with" -v e="$empty" 'BEGIN {
    printf "start with the state file: %.3f M instructions to the first flip, without it %.3f M: +%.2f %% (target at most 2 %%); with an empty one listed in its place %.3f M: +%.2f %%\n", b / 1e6, a / 1e6, (b - a) * 100 / a, e / 1e6, (b - e) * 100 / e }'
