#!/bin/sh
# The bundle of a cross build against the program alone, as make bundle
# packed it before it brought its own loader and libraries: the size of each
# archive (tar.gz) and unpacked, and the instructions from the exec to the
# first SDL_Flip under the build's qemu-user, one instruction per translated
# block, every block run counted (as start_instructions.sh counts them),
# under SDL's dummy video driver with libbench_first_flip.so preloaded:
#   - alone: the program in the build's staged folder, its libraries found
#     through the emulator's folder of the C library and its library path
#     into the sysroot, as the tests run it;
#   - bundled: the program unpacked from the bundle, started as its
#     travok.dge starts it, through lib/'s loader with lib/ as its only
#     library path, with no folder or library path given to the emulator.
# About two and a half minutes for each count on mipsel. Prints two lines.
#
# Usage: sh bench/bundle.sh CROSS_BUILD TRIPLET (with the benchmarks built).
set -eu
build=$(cd "${1:?usage: bundle.sh CROSS_BUILD TRIPLET}" && pwd)
triplet=${2:?usage: bundle.sh CROSS_BUILD TRIPLET}
root=$(cd "$(dirname "$0")/.." && pwd)
font=${TRAVOK_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
preload=$build/bench/libbench_first_flip.so
emulator=$(cat "$build/bench/emulator")
qemu=${emulator%% *}

# The archive as it was: the stripped program, travok.dge and graphics/.
mkdir -p "$out/alone/travok"
cp -R "$build/bundle/travok.dge" "$build/bundle/graphics" "$out/alone/travok/"
"$triplet-strip" -o "$out/alone/travok/travok" "$build/bundle/travok"
tar -czf "$out/alone.tar.gz" --owner=0 --group=0 --exclude=.keep -C "$out/alone" travok
sh "$root/tools/bundle.sh" "$build" "$triplet" "$out/bundled.tar.gz"
mkdir "$out/bundled"
tar -xzf "$out/bundled.tar.gz" -C "$out/bundled"
folder=$out/bundled/travok
loader=$(cd "$folder" && ls lib/ld.so.1 lib/ld-linux-*.so.* 2>/dev/null | head -n 1)

# count FOLDER EMULATOR... -- PROGRAM...: the instructions up to the first
# flip, run in FOLDER.
count() {
    where=$1
    shift
    mkfifo "$out/log"
    grep -c '^Trace' "$out/log" >"$out/count" &
    (cd "$where" && "$@" >/dev/null 2>&1) || true
    wait
    rm "$out/log"
    cat "$out/count"
}
trace="-E SDL_VIDEODRIVER=dummy -E LD_PRELOAD=$preload -singlestep -d exec,nochain -D $out/log"
# shellcheck disable=SC2086
alone=$(count "$build/bundle" $emulator $trace ./travok -f "$font")
# shellcheck disable=SC2086
bundled=$(count "$folder" env -u QEMU_LD_PREFIX -u LD_LIBRARY_PATH "$qemu" $trace \
    "./$loader" --library-path "$folder/lib" ./travok -f "$font")

size() {
    du -s -B1 --apparent-size "$1" | cut -f1
}
awk -v a="$(wc -c <"$out/alone.tar.gz")" -v b="$(wc -c <"$out/bundled.tar.gz")" \
    -v ua="$(size "$out/alone/travok")" -v ub="$(size "$folder")" \
    -v n="$(ls "$folder/lib" | wc -l)" 'BEGIN {
    printf "bundle size: alone %.2f MB packed (%.2f MB unpacked), bundled %.2f MB packed (%.2f MB unpacked, %d files in lib/)\n", a / 1e6, ua / 1e6, b / 1e6, ub / 1e6, n }'
awk -v a="$alone" -v b="$bundled" 'BEGIN {
    printf "start-up instructions: alone %.2f M, bundled %.2f M: %.3f x (target at most 1.1)\n", a / 1e6, b / 1e6, b / a }'
