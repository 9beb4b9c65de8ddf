#!/bin/sh
# bench/vm_copy.sh [MIPSEL_BUILD]: times, inside the virtual handheld
# (tools/vm/), travok's copy of a folder of 20 files of 1 MiB onto the FAT32
# card, with its journal in its folder on the card as on the device, against
# busybox's "cp -r" of the same folder followed by "sync", both timed by the
# guest's own clock (ash's $EPOCHREALTIME, in microseconds, read by the
# shell itself). The files are read from the guest's memory, so only the
# writing to the card counts. travok and cp take turns, ROUNDS times each
# (default 5), each into an empty card after a sync; every copy is compared
# with its source before it counts. Prints the medians and their ratio
# travok / (cp && sync). BEFORE=GUEST adds another build of the guest's copy
# program (tests/vm_guest of an older tree) to the turns, as "before", so
# that two builds are compared in the same run.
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
whom="travok cp"
if [ -n "${BEFORE:-}" ]; then
  mipsel-linux-gnu-strip -o "$work/src/before" "$BEFORE"
  whom="travok cp before"
fi
cat >"$work/src/bench.sh" <<'JOB'
rounds=$1
shift
mkdir -p /tmp/in
cp -r /src/files /tmp/in/
[ -f /src/before ] && cp /src/before /bin/before
i=0
while [ $i -lt "$rounds" ]; do
  # Each round another one goes first.
  order="$*"
  k=0
  while [ $k -lt $((i % $#)) ]; do
    order="${order#* } ${order%% *}"
    k=$((k + 1))
  done
  for who in $order; do
    sync
    start=$EPOCHREALTIME
    case $who in
      travok) guest -j /mnt/travok copy /mnt /tmp/in files >/dev/null ;;
      before) before -j /mnt/travok copy /mnt /tmp/in files >/dev/null ;;
      cp) cp -r /tmp/in/files /mnt/files && sync ;;
    esac
    end=$EPOCHREALTIME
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
[ -z "${BEFORE:-}" ] || mcopy -i "$work/source.img" "$work/src/before" ::/
truncate -s 256M "$work/card.img"
mkfs.vfat -F 32 -s 4 -n CARD "$work/card.img" >/dev/null
# shellcheck disable=SC2086
sh "$root/tools/vm/run.sh" -t 1800 -s "$work/source.img" "$vm" "$work/card.img" \
  sh /src/bench.sh "$rounds" $whom >"$work/console"
if grep -q 'copied wrong' "$work/console"; then
  grep 'copied wrong' "$work/console"
  exit 1
fi
median() {
  sed -n "s/.* bench: $1 \([0-9.]*\) \([0-9.]*\)$/\1 \2/p" "$work/console" |
    awk '{ printf "%.6f\n", $2 - $1 }' | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}
travok=$(median travok)
cp=$(median cp)
echo "bench: 20 files of 1 MiB onto the FAT32 card in the virtual handheld, $rounds rounds"
echo "bench: travok $travok s, cp -r && sync $cp s: $(ratio "$travok" "$cp") x (target: at most 1.1)"
if [ -n "${BEFORE:-}" ]; then
  before=$(median before)
  echo "bench: before $before s: $(ratio "$before" "$cp") x"
fi
[ -n "${KEEP:-}" ] || rm -rf "$work"
