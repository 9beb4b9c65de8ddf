# Sourced by the copy benchmarks (run.sh, popup.sh) after they set rounds
# and work_name: the build with travok_bench, the folder for the inputs
# (BENCH_DIR, else BUILD_DIR/$work_name, removed at the end), and what both do
# with it.
root=$(cd "$(dirname "$0")/.." && pwd -P)
build=$(cd "${1:-$root/build}" 2>/dev/null && pwd -P || echo "${1:-$root/build}")
font=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}

if [ ! -f "$build/CMakeCache.txt" ]; then
    make -C "$root" build BUILD="$build" >/dev/null
fi
cmake --build "$build" --target travok_bench >/dev/null
bench=$build/travok_bench

work=${BENCH_DIR:-$build/$work_name}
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

# run WHO NAME: one copy of in/NAME into a fresh out/, compared with its
# source; sets secs and peak.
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
