#!/bin/sh
# bench/vm_copy.sh [MIPSEL_BUILD]: times, inside the virtual handheld
# (tools/vm/), travok's copy of a folder of 20 files of 1 MiB onto the FAT32
# card against busybox's "cp -r" of the same folder followed by "sync", both
# timed by the guest's own clock (/proc/uptime, in hundredths of a second).
# The files are read from the guest's memory, so only the writing to the
# card counts. travok and cp take turns, ROUNDS times each (default 5), each
# into an empty card after a sync; every copy is compared with its source
# before it counts. Prints the medians and their ratio travok / (cp && sync).
# Needs the mipsel build (make build-mipsel) and tools/setup.sh vm.
set -eu
build=${1:-build-mipsel}
rounds=${ROUNDS:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
vm="$build/vm"
sh "$root/tools/vm/machine.sh" "$vm" "$build/tests/vm_guest"
work="$vm/bench"
[ -n "${KEEP:-}" ] || rm -rf "$work"
mkdir -p "$work/src/files"
i=1
while [ $i -le 20 ]; do
  head -c 1048576 /dev/urandom >"$work/src/files/part $i.bin"
  i=$((i + 1))
done
cat >"$work/src/bench.sh" <<'JOB'
rounds=$1
now() { cut -d' ' -f1 /proc/uptime; }
mkdir -p /tmp/in
cp -r /src/files /tmp/in/
i=0
while [ $i -lt "$rounds" ]; do
  # Each round the other one goes first.
  order="travok cp"
  [ $((i % 2)) -eq 1 ] && order="cp travok"
  for who in $order; do
    sync
    start=$(now)
    if [ $who = travok ]; then
      guest copy /mnt /tmp/in files >/dev/null
    else
      cp -r /tmp/in/files /mnt/files && sync
    fi
    end=$(now)
    if diff -r /tmp/in/files /mnt/files >/dev/null; then
      echo "bench: $who $start $end"
    else
      echo "bench: $who copied wrong"
    fi
    rm -rf /mnt/files
    sync
  done
  i=$((i + 1))
done
JOB
export MTOOLS_SKIP_CHECK=1
truncate -s 64M "$work/source.img"
mkfs.vfat -F 32 -s 1 -n SOURCE "$work/source.img" >/dev/null
mcopy -s -i "$work/source.img" "$work/src/files" "$work/src/bench.sh" ::/
truncate -s 256M "$work/card.img"
mkfs.vfat -F 32 -s 4 -n CARD "$work/card.img" >/dev/null
sh "$root/tools/vm/run.sh" -t 1800 -s "$work/source.img" "$vm" "$work/card.img" \
  sh /src/bench.sh "$rounds" >"$work/console"
if grep -q 'copied wrong' "$work/console"; then
  grep 'copied wrong' "$work/console"
  exit 1
fi
median() {
  sed -n "s/.* bench: $1 \([0-9.]*\) \([0-9.]*\)$/\1 \2/p" "$work/console" |
    awk '{ print $2 - $1 }' | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
travok=$(median travok)
cp=$(median cp)
echo "bench: 20 files of 1 MiB onto the FAT32 card in the virtual handheld, $rounds rounds"
echo "bench: travok $travok s, cp -r && sync $cp s: $(awk -v a="$travok" -v b="$cp" 'BEGIN { printf "%.2f", a / b }') x (target: at most 1.1)"
[ -n "${KEEP:-}" ] || rm -rf "$work"
