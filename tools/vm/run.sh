#!/bin/sh
# Usage: run.sh [-c TEXT] [-d SECONDS] [-s IMAGE] [-w] [-u] [-t SECONDS]
#               [-i IOPS] MACHINE CARD COMMAND...
# Boots the virtual handheld that tools/vm/machine.sh made in MACHINE: the
# MIPS Malta board under qemu-system-mipsel, with the image CARD as its card
# (mounted on /mnt) and IMAGE as a second disk (on /src, read-only unless
# -w), and runs COMMAND in it (the copy program is /bin/guest). Prints the
# console, each line after the seconds since qemu started.
#   -c TEXT     cut the power SECONDS (-d, default 0) after the first line
#               that holds TEXT: qemu is killed, so what the guest kernel
#               only held in memory is lost, and every write it had handed
#               to the disk is kept, as on a card whose device loses power
#   -u          unmount the card when COMMAND has ended, and end then;
#               without -u and -c the power is cut as soon as it has ended
#   -t SECONDS  give up after this long (default 600)
#   -i IOPS     let the card take at most this many writes a second, so that
#               a flush lasts long enough for a cut to land inside it
# Exits 0 when the run ended as asked: 1 when qemu ended first, the line
# never came or the time ran out, after saying so.
set -eu
trigger=""
delay=0
source=""
source_mode=ro
unmount=""
timeout=600
throttle=""
while getopts c:d:s:wut:i: option; do
  case $option in
    c) trigger=$OPTARG ;;
    d) delay=$OPTARG ;;
    s) source=$OPTARG ;;
    w) source_mode=rw ;;
    u) unmount=1 ;;
    t) timeout=$OPTARG ;;
    i) throttle=",throttling.iops-write=$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
machine=$1
card=$2
shift 2

if [ -n "$trigger" ]; then
  wanted=$trigger
elif [ -n "$unmount" ]; then
  wanted="vm: off"
else
  wanted="vm: done"
  delay=0
fi

# The two disks sit in PCI slots whose interrupts the board routes to two
# lines (10 and 11): with both on one shared line, a copy of 500 files once
# hung for good, its writes never completing.
disks="-drive file=$card,format=raw,if=none,id=card,cache=writeback$throttle
  -device virtio-blk-pci,drive=card,addr=0x12"
if [ -n "$source" ]; then
  readonly=""
  [ $source_mode = ro ] && readonly=",readonly=on"
  disks="$disks -drive file=$source,format=raw,if=none,id=source,cache=writeback$readonly
    -device virtio-blk-pci,drive=source,addr=0x14"
fi
end=""
[ -n "$unmount" ] && end="vmend=umount"

work=$(mktemp -d "${TMPDIR:-/tmp}/vm-run.XXXXXX")
console="$work/console"
mkfifo "$console"
# -vga none: the board's default graphics want a VGA BIOS that Debian's
# qemu only recommends. The kernel passes what follows "--" to /init.
# shellcheck disable=SC2086
timeout -s KILL "$timeout" qemu-system-mipsel -pidfile "$work/pid" \
  -M malta -m 256 -nographic -no-reboot -net none -vga none \
  -kernel "$machine/vmlinuz" -initrd "$machine/initrd.gz" $disks \
  -append "console=ttyS0 rdinit=/init quiet panic=-1 vmsource=$source_mode $end -- $*" \
  </dev/null >"$console" 2>&1 &
running=$!
started=$(date +%s%N)
cutter=""

elapsed() {
  now=$(date +%s%N)
  ms=$(((now - started) / 1000000))
  printf '%4d.%03d' $((ms / 1000)) $((ms % 1000))
}

return_char=$(printf '\r')
seen=""
while IFS= read -r line; do
  line=${line%"$return_char"}
  echo "$(elapsed) $line"
  [ -z "$seen" ] || continue
  case $line in
    *"$wanted"*)
      seen=1
      if [ -n "$trigger" ]; then
        echo "$(elapsed) host: the power is cut in $delay s"
      fi
      read -r qemu <"$work/pid"
      if [ "$delay" = 0 ]; then
        kill -9 "$qemu"
      else
        (sleep "$delay" && kill -9 "$qemu") >/dev/null 2>&1 &
        cutter=$!
      fi
      ;;
  esac
done <"$console"
wait $running 2>/dev/null || true
[ -n "$cutter" ] && wait $cutter 2>/dev/null
rm -rf "$work"
if [ -z "$seen" ]; then
  echo "$(elapsed) host: qemu ended before \"$wanted\"" >&2
  exit 1
fi
echo "$(elapsed) host: the power is off"
