#!/bin/sh
# Usage: handheld_test.sh BUILD
# The bundle on the virtual handheld, end to end: make bundle's archive of
# the mipsel build BUILD, unpacked into the guest as a user unpacks it, is
# started by its travok.dge through its own loader and libraries on the
# Cirrus framebuffer (tools/vm/screen.sh), and driven by key presses through
# QEMU's monitor with its screen read back the same way. It must show both
# panes; open the text entry with its keyboard pictures (SDL_image, opened
# from the bundle's lib/); go to the second card (/src) in the left pane and
# to the card (/mnt) in the right; copy a file there with Y, listed in the
# right pane afterwards; and quit with Select and Start, status 0. After
# the power is cut the card must hold the file whole (tools/vm/check.sh).
# Keeps the pictures in BUILD/vm/handheld/ (handheld-copied.png is the
# README's), and on a failure the console and the monitor's log beside them.
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
tools=$(cd "$here/../../tools" && pwd)
font=${TRAVOK_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
vm=$build/vm
work=$vm/handheld
rm -rf "$work"
mkdir -p "$work/expected"
export MTOOLS_SKIP_CHECK=1
. "$tools/vm/screen.sh"
trap 'screen_off' EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- console:" >&2
  tr -d "\r" <"$work/console" | grep -v "^\[" >&2
  echo "--- pictures and logs kept in $work" >&2
  exit 1
}

sh "$tools/bundle.sh" "$build" mipsel-linux-gnu "$work/travok-mipsel.tar.gz" || fail "no bundle"
sh "$tools/vm/machine.sh" -b "$work/travok-mipsel.tar.gz" -f "$font" "$vm" || fail "no machine"

# The card, empty, and the second card with a file of 300 KiB on it.
truncate -s 256M "$work/card.img"
mkfs.vfat -F 32 -s 4 -n CARD "$work/card.img" >/dev/null || fail "mkfs.vfat"
truncate -s 64M "$work/source.img"
mkfs.vfat -n SOURCE "$work/source.img" >/dev/null || fail "mkfs.vfat"
awk 'BEGIN { for (i = 0; i < 4800; i++) printf "%-63.63s\n", "photo.jpg line " i }' \
  >"$work/expected/photo.jpg"
mcopy -i "$work/source.img" "$work/expected/photo.jpg" ::/ || fail "mcopy"

# lit FILE X Y WIDTH HEIGHT: the number of pixels of the rectangle that are
# not black.
lit() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -fill white +opaque black \
    -format '%[fx:round(mean*w*h)]' info:
}
# press KEYS...: each press held 100 ms, then a pause for the program to
# see it go up again.
press() {
  for key in "$@"; do
    screen_press "$key" 100 || fail "the monitor did not take sendkey $key"
    sleep 0.3
  done
}
# down N: N presses of Down.
down() {
  i=0
  while [ $i -lt "$1" ]; do
    press down
    i=$((i + 1))
  done
}
# changed A B X Y WIDTH HEIGHT: the two pictures differ in the rectangle.
changed() {
  [ "$(convert "$1" "$2" -crop "$5x$6+$3+$4" +repage -compose difference -composite \
    -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:)" -gt 0 ]
}
# shows_change REFERENCE FILE X Y WIDTH HEIGHT: takes pictures into FILE
# for up to 10 s until one differs from REFERENCE in the rectangle.
shows_change() {
  tries=0
  while [ $tries -lt 20 ]; do
    screen_shot "$2" && changed "$1" "$2" "$3" "$4" "$5" "$6" && return 0
    tries=$((tries + 1))
    sleep 0.5
  done
  return 1
}

started=$(date +%s)
screen_boot "$vm" "$work/card.img" "$work/source.img" "$work" /app/travok/travok.dge
screen_wait "path: /app/travok" 120 || fail "the program did not start"
# Its first picture follows the first folder's line: the mode is set, and
# then both panes list the start folder.
i=0
left=0
right=0
until [ "$left" -gt 1000 ] && [ "$right" -gt 1000 ]; do
  i=$((i + 1))
  [ $i -lt 60 ] ||
    fail "both panes should list the start folder (lit pixels: left $left, right $right)"
  sleep 0.5
  screen_shot "$work/handheld-start.png" || continue
  left=$(lit "$work/handheld-start.png" 0 0 160 220)
  right=$(lit "$work/handheld-start.png" 160 0 160 220)
done
echo "handheld: first picture $(($(date +%s) - started)) s after the boot began"

# Select with Y: the text entry with the chord keyboard in the bottom right
# corner; Start ends it with no name, which makes nothing.
# Opening SDL_image and its libraries takes the emulated CPU a moment.
press esc-shift
shows_change "$work/handheld-start.png" "$work/handheld-entry.png" 240 150 80 80 ||
  fail "Select with Y did not show the keyboard pictures"
press ret
screen_shot "$work/handheld-after-entry.png" || fail "no picture"
changed "$work/handheld-start.png" "$work/handheld-after-entry.png" 0 0 320 240 &&
  fail "the text entry left the screen changed"

# The left pane to /src: up twice to /, a page up with Select and L to its
# first entry wherever going up left the cursor, and down past "../", app,
# bin, dev, lib, mnt, proc and root.
press alt alt esc-tab
screen_wait "chdir: /app" 10 || fail "B did not go up"
down 8
press ctrl
screen_wait "chdir: /src" 10 || fail "the left pane did not enter /src"
# The right pane to /mnt, the fifth entry after "../".
press right alt alt esc-tab
down 5
press ctrl
screen_wait "chdir: /mnt" 10 || fail "the right pane did not enter /mnt"
screen_shot "$work/handheld-before-copy.png" || fail "no picture"

# The file under the left pane's cursor, copied with Y.
press left down shift
screen_wait "copy: photo.jpg from /src to /mnt" 20 || fail "Y did not copy photo.jpg"
shows_change "$work/handheld-before-copy.png" "$work/handheld-copied.png" 160 30 160 30 ||
  fail "the right pane does not list the copy"

press esc-ret
screen_wait "vm: done" 20 || fail "Select with Start did not quit"
screen_wait "vm: done 0 " 1 || fail "travok ended with $(grep 'vm: done' "$work/console")"
screen_wait "sync disc" 1 || fail "travok did not flush the discs as it quit"
screen_off
echo "handheld: the whole run took $(($(date +%s) - started)) s"

sh "$tools/vm/check.sh" -r "$work/card.img" "$work/expected" photo.jpg ||
  fail "the card does not hold the copy whole"
rm -f "$work/card.img" "$work/source.img" "$work/travok-mipsel.tar.gz" "$work/screen.ppm"
