# Sourced by the benchmarks on the virtual handheld's card (vm_copy.sh,
# vm_batch.sh, vm_update.sh) after they set build and work_name: the machine
# (made once in BUILD/vm), the folder for its inputs ($work, removed unless
# KEEP is set), the run of the guest's job, and the medians of its lines.
root=$(cd "$(dirname "$0")/.." && pwd)
vm="$build/vm"
sh "$root/tools/vm/machine.sh" "$vm" "$build/tests/vm_guest"
work="$vm/$work_name"
[ -n "${KEEP:-}" ] || rm -rf "$work"
mkdir -p "$work/src"

# vm_run SECONDS ARGUMENT...: puts everything in $work/src on a FAT image,
# the guest's second disk, boots the machine with an empty FAT32 card and
# runs sh /src/bench.sh ARGUMENT... in it, giving up after SECONDS; the
# console goes to $work/console.
vm_run() {
    timeout=$1
    shift
    export MTOOLS_SKIP_CHECK=1
    truncate -s 64M "$work/source.img"
    mkfs.vfat -F 32 -s 1 -n SOURCE "$work/source.img" >/dev/null
    mcopy -s -i "$work/source.img" "$work/src"/* ::/
    truncate -s 256M "$work/card.img"
    mkfs.vfat -F 32 -s 4 -n CARD "$work/card.img" >/dev/null
    sh "$root/tools/vm/run.sh" -t "$timeout" -s "$work/source.img" "$vm" "$work/card.img" \
        sh /src/bench.sh "$@" >"$work/console"
}

# vm_median NAME [DIGITS]: the median of the seconds between the two times
# of the console's lines "bench: NAME START END", with DIGITS decimals
# (default 2).
vm_median() {
    sed -n "s/.* bench: $1 \([0-9.]*\) \([0-9.]*\)$/\1 \2/p" "$work/console" |
        awk '{ printf "%.6f\n", $2 - $1 }' | sort -n |
        awk -v d="${2:-2}" '{ v[NR] = $1 } END { printf "%.*f", d, NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
