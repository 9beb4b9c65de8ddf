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
work_name=bench
. "$(dirname "$0")/vm_common.sh"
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
# shellcheck disable=SC2086
vm_run 1800 "$rounds" $whom
if grep -q 'copied wrong' "$work/console"; then
  grep 'copied wrong' "$work/console"
  exit 1
fi
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}
travok=$(vm_median travok 3)
cp=$(vm_median cp 3)
echo "bench: 20 files of 1 MiB onto the FAT32 card in the virtual handheld, $rounds rounds"
echo "bench: travok $travok s, cp -r && sync $cp s: $(ratio "$travok" "$cp") x (target: at most 1.1)"
if [ -n "${BEFORE:-}" ]; then
  before=$(vm_median before 3)
  echo "bench: before $before s: $(ratio "$before" "$cp") x"
fi
[ -n "${KEEP:-}" ] || rm -rf "$work"
