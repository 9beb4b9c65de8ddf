# The virtual handheld with a screen and buttons, for the end-to-end test of
# the bundle (tests/vm/handheld_test.sh). Source it; it defines:
#
#   screen_boot MACHINE CARD SOURCE WORK COMMAND...
#       boots handheld.gz, which tools/vm/machine.sh -b made in
#       MACHINE, with the image CARD as its card (/mnt) and SOURCE as a
#       second card (/src, read-only), on the Malta board's Cirrus VGA card,
#       whose framebuffer the kernel's own cirrusfb driver runs. The guest
#       runs COMMAND with no SDL settings in its environment, as a device's
#       menu would, so SDL 1.2 picks its fbcon driver by itself (there is no
#       X display), and takes the keys from the virtual terminal the
#       keyboard (QEMU's PS/2 one) types on. Its console (the
#       serial line) goes to WORK/console, QEMU's monitor listens on two
#       pipes in WORK.
#   screen_wait TEXT SECONDS   waits for a console line that begins with TEXT
#   screen_press KEYS [MS]     holds KEYS (QEMU's names, joined by "-" for
#                              a chord) for MS milliseconds (default 100)
#   screen_shot FILE           saves the screen as a PNG of 320 x 240;
#                              returns 2 while the screen is in another mode
#   screen_off                 cuts the power: kills this QEMU, by its id
#
# QEMU's own hold of a key, when none is given, is about 10 ms in the
# guest, shorter than one of the program's polls: every press names its own.
# The Cirrus card shows the program's 320 x 240 mode doubled in height, as
# 320 x 480 with the picture in the top half: screen_shot keeps that half.

screen_qemu=""

screen_boot() {
  screen_machine=$1
  screen_card=$2
  screen_source=$3
  screen_work=$4
  shift 4
  rm -f "$screen_work/monitor.in" "$screen_work/monitor.out" "$screen_work/console"
  mkfifo "$screen_work/monitor.in" "$screen_work/monitor.out"
  : >"$screen_work/console"
  # The VGA card takes the first PCI slot; the two disks sit in slots whose
  # interrupts the board routes to two lines, as in run.sh.
  # Killed after 15 minutes at the latest, should its test be stopped first.
  rm -f "$screen_work/qemu.pid"
  timeout -s KILL 900 qemu-system-mipsel -pidfile "$screen_work/qemu.pid" \
    -M malta -m 256 -no-reboot -net none \
    -vga cirrus -display none -serial "file:$screen_work/console" \
    -chardev "pipe,id=monitor,path=$screen_work/monitor" -mon chardev=monitor \
    -kernel "$screen_machine/vmlinuz" -initrd "$screen_machine/handheld.gz" \
    -drive "file=$screen_card,format=raw,if=none,id=card,cache=writeback" \
    -device virtio-blk-pci,drive=card,addr=0x13 \
    -drive "file=$screen_source,format=raw,if=none,id=source,cache=writeback,readonly=on" \
    -device virtio-blk-pci,drive=source,addr=0x14 \
    -append "console=ttyS0 rdinit=/init quiet panic=-1 vmsource=ro -- $*" \
    </dev/null >"$screen_work/qemu.log" 2>&1 &
  screen_qemu=$!
  cat "$screen_work/monitor.out" >"$screen_work/monitor.log" &
  screen_reader=$!
  exec 7>"$screen_work/monitor.in"
}

# The prompts the monitor has printed so far: one after each command.
screen_prompts() {
  grep -o '(qemu)' "$screen_work/monitor.log" | wc -l
}

# screen_monitor COMMAND: runs COMMAND in the monitor and waits for its end.
screen_monitor() {
  screen_before=$(screen_prompts)
  echo "$1" >&7
  screen_polls=0
  while [ "$(screen_prompts)" -le "$screen_before" ]; do
    screen_polls=$((screen_polls + 1))
    [ $screen_polls -lt 400 ] || return 1
    kill -0 "$screen_qemu" 2>/dev/null || return 1
    sleep 0.05
  done
}

screen_wait() {
  screen_polls=$(($2 * 20))
  until tr -d '\r' <"$screen_work/console" |
    awk -v text="$1" 'index($0, text) == 1 { found = 1 } END { exit !found }'; do
    screen_polls=$((screen_polls - 1))
    [ $screen_polls -gt 0 ] || return 1
    kill -0 "$screen_qemu" 2>/dev/null || return 1
    sleep 0.05
  done
}

screen_press() {
  screen_monitor "sendkey $1 ${2:-100}"
}

screen_shot() {
  rm -f "$screen_work/screen.ppm"
  screen_monitor "screendump $screen_work/screen.ppm" || return 1
  [ -s "$screen_work/screen.ppm" ] || return 1
  # Before the program has set its mode, the screen is the 640 x 480 text console.
  [ "$(identify -format %w "$screen_work/screen.ppm")" = 320 ] || return 2
  convert "$screen_work/screen.ppm" -crop 320x240+0+0 +repage "$1"
}

screen_off() {
  if [ -n "$screen_qemu" ]; then
    if [ -s "$screen_work/qemu.pid" ]; then
      read -r screen_pid <"$screen_work/qemu.pid"
      kill -KILL "$screen_pid" 2>/dev/null
    fi
    # Before QEMU has written its id, timeout passes the signal on to it.
    kill -TERM "$screen_qemu" 2>/dev/null
    wait "$screen_qemu" 2>/dev/null
    exec 7>&-
    wait "$screen_reader" 2>/dev/null
    screen_qemu=""
  fi
}
