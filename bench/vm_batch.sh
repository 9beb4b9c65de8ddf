#!/bin/sh
# bench/vm_batch.sh [MIPSEL_BUILD]: times, inside the virtual handheld
# (tools/vm/), a batch copy of COUNT marked files of SIZE bytes (default
# 1,000 of 4 KiB) onto the FAT32 card, as travok's Y on marked entries runs
# it (the guest copy program of tests/vm/guest_copy.cpp given every name,
# its journal in travok's folder on the card), against busybox's "cp -r" of
# the same folder followed by "sync", both timed by the guest's own clock
# (/proc/uptime). They take turns, ROUNDS times each (default 5), each into
# an empty folder after a sync; every copy is compared with its source
# before it counts. Prints the medians and their ratio batch / (cp && sync).
# Needs the mipsel build (make build-mipsel) and tools/setup.sh vm.
set -eu
build=${1:-build-mipsel}
rounds=${ROUNDS:-5}
count=${COUNT:-1000}
size=${SIZE:-4096}
root=$(cd "$(dirname "$0")/.." && pwd)
vm="$build/vm"
sh "$root/tools/vm/machine.sh" "$vm" "$build/tests/vm_guest"
work="$vm/bench-batch"
[ -n "${KEEP:-}" ] || rm -rf "$work"
mkdir -p "$work/src/files"
head -c $((count * size)) /dev/urandom | (cd "$work/src/files" && split -b "$size" -a 5 -d - f)
cat >"$work/src/bench.sh" <<'JOB'
rounds=$1
now() { cut -d' ' -f1 /proc/uptime; }
mkdir -p /tmp/in
cp -r /src/files /tmp/in/
names=$(ls /tmp/in/files)
i=0
while [ $i -lt "$rounds" ]; do
  order="travok cp"
  [ $((i % 2)) -eq 1 ] && order="cp travok"
  for who in $order; do
    sync
    start=$(now)
    if [ $who = travok ]; then
      # shellcheck disable=SC2086
      mkdir /mnt/files && guest -j /mnt/travok copy /mnt/files /tmp/in/files $names >/dev/null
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
sh "$root/tools/vm/run.sh" -t 3600 -s "$work/source.img" "$vm" "$work/card.img" \
  sh /src/bench.sh "$rounds" >"$work/console"
if grep -q 'copied wrong' "$work/console" || ! grep -q 'bench: cp ' "$work/console"; then
  grep 'copied wrong' "$work/console" || tail -n 20 "$work/console"
  exit 1
fi
median() {
  sed -n "s/.* bench: $1 \([0-9.]*\) \([0-9.]*\)$/\1 \2/p" "$work/console" |
    awk '{ print $2 - $1 }' | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
travok=$(median travok)
cp=$(median cp)
echo "bench: a batch of $count files of $size bytes onto the FAT32 card in the virtual handheld, $rounds rounds"
echo "bench: travok $travok s, cp -r && sync $cp s: $(awk -v a="$travok" -v b="$cp" 'BEGIN { printf "%.2f", a / b }') x"
[ -n "${KEEP:-}" ] || rm -rf "$work"
