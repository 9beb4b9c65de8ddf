#!/bin/sh
# bench/frames.sh [BUILD_DIR]: instructions, counted by callgrind under SDL's
# dummy video driver, of an idle frame, a full redraw, a cursor step (onto
# rows drawn for the first time in its colours, and back over them), holding
# Down for 50 steps, opening the delete question and starting up to the
# first picture, each beside its floor, and a jump by initial beside a cursor
# step, at 10 pt and 8 pt (SIZES). A step held down is two polls of 10 ms;
# the steps a second and the busy share follow for a CPU that runs one
# instruction a clock at 400 MHz.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd -P)
build=$(cd "${1:-$root/build}" && pwd -P)
font=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
sizes=${SIZES:-10 8}

cmake --build "$build" --target bench_frames travok bench_empty_start bench_first_flip >/dev/null
work=$build/frames-work
rm -rf "$work"
mkdir -p "$work/out"
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_frames" --make-dir "$work/names"

callgrind() {
    SDL_VIDEODRIVER=dummy valgrind --tool=callgrind -q --dump-instr=no "$@"
}

# dumps PREFIX: "name times instructions" for each dump a run left.
dumps() {
    for f in "$1".*; do
        awk '/^desc: Trigger: Client Request: / { split($5, p, "/"); name = p[1]; times = p[2] }
             /^(summary|totals):/ { if (total == "") total = $2 }
             END { if (name != "") print name, times, total + 0 }' "$f"
    done
}

# first_flip PREFIX PROGRAM ARG...: instructions from the exec to the first flip.
first_flip() {
    out=$1
    shift
    (cd "$work/names" && LD_PRELOAD=$build/bench/libbench_first_flip.so \
        callgrind --callgrind-out-file="$out" "$@" >/dev/null)
    awk '/^(summary|totals):/ { print $2; exit }' "$out"
}

for size in $sizes; do
    callgrind --collect-atstart=no --callgrind-out-file="$work/out/frames.$size" \
        "$build/bench/bench_frames" "$font" "$size" "$work/names" >"$work/out/frames.$size.log"
    dumps "$work/out/frames.$size" >"$work/out/parts.$size"
    start=$(first_flip "$work/out/start.$size" "$build/bundle/travok" -s "$size" -f "$font")
    floor=$(first_flip "$work/out/empty.$size" "$build/bench/bench_empty_start" "$font" "$size")
    echo "start $start $floor" >>"$work/out/parts.$size"
    echo "$size pt ($(sed -n 's/^rows=\([0-9]*\) .*/\1 rows a pane/p' "$work/out/frames.$size.log")):"
    awk '
        function k(n) { return n < 10000 ? sprintf("%d", n) : sprintf("%.1f k", n / 1000) }
        $1 == "start" { start = $2; startFloor = $3; next }
        { per[$1] = $3 / $2 }
        END {
            split("idle full step kept_step confirm", parts, " ")
            split("an idle frame|a full redraw|a cursor step|a step over kept rows|opening the delete question", labels, "|")
            for (i = 1; i <= 5; i++) {
                p = parts[i]
                printf "  %-28s %10s   floor %10s   ratio %5.2f\n", labels[i], k(per[p]),
                    k(per[p "_floor"]), per[p] / per[p "_floor"]
            }
            h = per["hold"]; hf = per["hold_floor"]
            period = 0.020 + h / 4e8
            printf "  %-28s %10s   floor %10s   ratio %5.2f   %.1f steps/s, %.1f %% busy\n",
                "holding Down, per step", k(h), k(hf), h / hf, 1 / period, 100 * (h / 4e8) / period
            printf "  %-28s %10s   %.2f x a cursor step\n", "a jump (Select with Down)", k(per["jump"]),
                per["jump"] / per["step"]
            printf "  %-28s %10s   floor %10s   ratio %5.2f\n", "start-up to the first flip",
                k(start), k(startFloor), start / startFloor
        }' "$work/out/parts.$size"
done
