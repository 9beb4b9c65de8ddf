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
work_name=bench-batch
. "$(dirname "$0")/vm_common.sh"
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
vm_run 3600 "$rounds"
if grep -q 'copied wrong' "$work/console" || ! grep -q 'bench: cp ' "$work/console"; then
  grep 'copied wrong' "$work/console" || tail -n 20 "$work/console"
  exit 1
fi
travok=$(vm_median travok)
cp=$(vm_median cp)
echo "bench: a batch of $count files of $size bytes onto the FAT32 card in the virtual handheld, $rounds rounds"
echo "bench: travok $travok s, cp -r && sync $cp s: $(awk -v a="$travok" -v b="$cp" 'BEGIN { printf "%.2f", a / b }') x"
[ -n "${KEEP:-}" ] || rm -rf "$work"
