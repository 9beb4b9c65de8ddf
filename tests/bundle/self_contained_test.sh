#!/bin/sh
# Usage: self_contained_test.sh BUILD TRIPLET EMULATOR FONT
# Packs the bundle of the cross build BUILD as make bundle does, unpacks it
# and starts the program as its travok.dge does, through the bundle's own
# loader with its lib/ as the only library path, under the user-mode
# EMULATOR (qemu-mipsel, qemu-arm) given no folder of the target's libraries
# and no library path of its own, under SDL's dummy video driver. The program
# must show its first folder and quit on SIGTERM as on the device (status 0,
# "sync disc"), and every library it opened must be one of lib/.
set -u
build=$(cd "$1" && pwd)
triplet=$2
emulator=$3
font=$4
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bundle-test.XXXXXX")
running=""
trap '[ -n "$running" ] && kill -KILL "$running" 2>/dev/null; rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    for f in "$scratch/stdout" "$scratch/opened"; do
        [ -s "$f" ] && { echo "--- $(basename "$f"):" >&2; head -n 40 "$f" >&2; }
    done
    exit 1
}

sh "$here/../../tools/bundle.sh" "$build" "$triplet" "$scratch/travok.tar.gz" ||
    fail "the bundle was not made"
mkdir "$scratch/unpacked"
tar -xzf "$scratch/travok.tar.gz" -C "$scratch/unpacked" || fail "the bundle does not unpack"
folder=$scratch/unpacked/travok
for name in travok travok.dge graphics/keys.png lib/libc.so.6 lib/libSDL_image-1.2.so.0; do
    [ -e "$folder/$name" ] || fail "the bundle has no $name"
done
loader=$(cd "$folder" && ls lib/ld.so.1 lib/ld-linux-*.so.* 2>/dev/null | head -n 1)
[ -n "$loader" ] || fail "the bundle has no loader in lib/"

# As the start file runs it, in its folder; the emulator logs the guest's
# system calls on the standard error.
(cd "$folder" && exec env -u LD_LIBRARY_PATH -u QEMU_LD_PREFIX SDL_VIDEODRIVER=dummy \
    HOME="$scratch" "$emulator" -strace "./$loader" --library-path "$folder/lib" ./travok -f "$font" \
    >"$scratch/stdout" 2>"$scratch/strace") &
running=$!
i=0
until grep -q "^path: $folder\$" "$scratch/stdout"; do
    i=$((i + 1))
    [ $i -lt 1200 ] || fail "no first folder within 60 s"
    kill -0 "$running" 2>/dev/null || fail "the program ended before it showed its folder"
    sleep 0.05
done
# The subshell became the emulator, which passes the signal on to the program.
kill -TERM "$running"
wait "$running"
status=$?
running=""
[ $status -eq 0 ] || fail "the program ended with status $status after SIGTERM"
grep -qx "sync disc" "$scratch/stdout" || fail "the program did not flush the discs as it quit"

# The files opened that are libraries: every one must be the bundle's.
grep -E '(open|openat)\(.*= [0-9]+$' "$scratch/strace" | sed -n 's/[^"]*"\([^"]*\)".*/\1/p' |
    grep -E '\.so(\.[0-9.]+)?$' >"$scratch/opened"
[ -s "$scratch/opened" ] || fail "no library was seen opened"
if grep -v "^$folder/lib/" "$scratch/opened" >"$scratch/outside"; then
    fail "libraries opened outside the bundle: $(tr '\n' ' ' <"$scratch/outside")"
fi
echo "bundle: $(wc -l <"$scratch/opened") libraries, all from lib/; $(wc -c <"$scratch/travok.tar.gz") bytes packed"
