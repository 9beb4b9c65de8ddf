#!/bin/sh
# bench/checksums.sh [BUILD_DIR]: the checksums of a 256 MiB file of random
# bytes as the "Checksums" item reads them (bench_checksums: size, CRC32,
# MD5 and SHA-1 in one pass) against md5sum and then sha1sum on the same
# file, each pass with the file in the page cache. They take turns ROUNDS
# times (default 7); the figures are the medians and their ratio. The sums
# are checked against md5sum's, sha1sum's and gzip's CRC32 first. The file
# goes to BENCH_DIR (default BUILD_DIR/bench-checksums, removed at the end).
set -eu
build=$(cd "${1:-build}" && pwd -P)
rounds=${ROUNDS:-7}
work=${BENCH_DIR:-$build/bench-checksums}
tool=$build/bench/bench_checksums
[ -x "$tool" ] || { echo "bench: no $tool; build first" >&2; exit 1; }
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
file=$work/dump.bin
head -c $((256 * 1024 * 1024)) /dev/urandom >"$file"

# The sums first: a fast wrong answer is no answer.
sums=$("$tool" "$file")
md5=$(md5sum "$file" | cut -d' ' -f1)
sha1=$(sha1sum "$file" | cut -d' ' -f1)
crc=$(gzip -1 -c "$file" | tail -c 8 | od -An -tx4 -N4 | tr -d ' ')
[ "$sums" = "$(printf 'size %s\ncrc32 %s\nmd5 %s\nsha1 %s' 268435456 "$crc" "$md5" "$sha1")" ] || {
    echo "bench: bench_checksums gave other sums:" >&2
    echo "$sums" >&2
    exit 1
}

now() { date +%s.%N; }
seconds() {
    start=$(now)
    "$@" >/dev/null
    awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.4f\n", b - a }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/travok.times"
: >"$work/tools.times"
for _ in $(seq 1 "$rounds"); do
    seconds "$tool" "$file" >>"$work/travok.times"
    seconds sh -c 'md5sum "$1" && sha1sum "$1"' sh "$file" >>"$work/tools.times"
done
t=$(median <"$work/travok.times")
m=$(median <"$work/tools.times")
awk -v t="$t" -v m="$m" 'BEGIN {
    printf "checksums of 256 MiB: travok %.3f s (size, CRC32, MD5, SHA-1), md5sum + sha1sum %.3f s; ratio %.2f (target at most 1.1)\n",
        t, m, t / m }'
