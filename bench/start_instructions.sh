#!/bin/sh
# Instructions from the exec to the first SDL_Flip, of travok and of the floor
# program bench_empty_start (the same video mode and fonts, one flip), and of
# the same floor drawing the texts of travok's first picture in its staged
# folder (both panes' titles and rows, the help bar), which no program that
# shows them can do without; all under SDL's dummy video driver. The
# preloaded libbench_first_flip.so ends each at its first flip. Counts do not
# depend on the machine's load, and they say what a start costs on the
# device's slow CPU better than times on the PC.
# A native build is counted by callgrind; a cross build (armhf, mipsel) under
# its emulator, qemu-user, which runs one instruction per block and logs each
# block it runs. Prints one line.
#
# Usage: sh bench/start_instructions.sh BUILD_DIR (with the benchmarks built).
set -eu
build=$(cd "${1:?usage: start_instructions.sh BUILD_DIR}" && pwd)
font=${TRAVOK_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
preload=$build/bench/libbench_first_flip.so
# The picture of a first start: a state file that a run or the tour left in
# the staged folder would start the panes elsewhere (bench/state_start.sh
# counts a start with one).
rm -f "$build/bundle/travok.state"

# count PROGRAM [ARG...]: the instructions PROGRAM runs up to its first flip,
# run in the staged folder.
if [ -f "$build/bench/emulator" ]; then
    emulator=$(cat "$build/bench/emulator")
    count() {
        mkfifo "$out/log"
        grep -c '^Trace' "$out/log" >"$out/count" &
        # shellcheck disable=SC2086
        (cd "$build/bundle" && $emulator -E SDL_VIDEODRIVER=dummy -E LD_PRELOAD="$preload" \
            -singlestep -d exec,nochain -D "$out/log" "$@" >/dev/null 2>&1) || true
        wait
        rm "$out/log"
        cat "$out/count"
    }
else
    count() {
        (cd "$build/bundle" && SDL_VIDEODRIVER=dummy LD_PRELOAD=$preload \
            valgrind --tool=callgrind --callgrind-out-file="$out/callgrind" "$@" \
            >/dev/null 2>&1) || true
        awk '/^summary:/ { print $2 }' "$out/callgrind"
    }
fi

# The texts of travok's first picture, for each pane: its folder, "../", the
# folders with a slash and then the files, each group in byte order (the
# staged folder is far shorter than a pane). Then the help bar's text.
set -- "main=$(cd "$build/bundle" && pwd -P)" "main=../"
IFS='
'
for name in $(cd "$build/bundle" && find . -mindepth 1 -maxdepth 1 -type d | LC_ALL=C sort); do
    set -- "$@" "main=${name#./}/"
done
for name in $(cd "$build/bundle" && find . -mindepth 1 -maxdepth 1 ! -type d | LC_ALL=C sort); do
    set -- "$@" "main=${name#./}"
done
unset IFS
set -- "$@" "$@"
help=$(sed -n '/HelpText =$/ { n; s/^ *"//; s/";$//; p; q; }' "$(dirname "$0")/../app/browser.cpp")
set -- "$@" "small=$help"

travok=$(count ./travok -f "$font")
floor=$(count "$build/bench/bench_empty_start" "$font")
texts=$(count "$build/bench/bench_empty_start" "$font" 10 "$@")
awk -v t="$travok" -v f="$floor" -v d="$texts" 'BEGIN {
    printf "start-up instructions: travok %.2f M to its first flip, an empty SDL program %.2f M: %.2f x the floor (target at most 1.25); the same program drawing the first picture'"'"'s texts %.2f M: %.2f x\n", t / 1e6, f / 1e6, t / f, d / 1e6, t / d }'
