#!/bin/sh
# Usage: setup.sh [armhf|mipsel|vm]...
# Installs the Debian packages travok needs to build, test and run, skipping
# what is already there. With an architecture it also installs Debian's cross
# compiler for it and qemu-user; the SDL libraries of that architecture are
# not installed but unpacked into the cross build's folder
# (tools/fetch_sysroot.sh). With vm it installs what the virtual handheld
# needs on the host (tools/vm/): the emulator of the MIPS boards with the
# BIOS of its emulated VGA card (the handheld's framebuffer; QEMU only
# recommends it), the FAT tools that make and check its card images, and
# cpio for its initramfs.
# Runs apt-get through sudo when not root.
set -eu

# libsdl2-2.0-0: the unit and end-to-end tests run a second time on
# sdl12-compat, the SDL 1.2 of newer distributions, which is built on SDL 2.
# busybox-static: the launch's shell script is tested with BusyBox's sh and
# tools as well, which are a handheld's.
# zlib1g-dev, nettle-dev: the static libraries of the checksums' CRC32, MD5
# and SHA-1, linked into the program.
packages="build-essential cmake pkg-config busybox-static
libsdl1.2-dev libsdl-image1.2-dev libsdl-ttf2.0-dev libpng-dev libsdl2-2.0-0
zlib1g-dev nettle-dev
fonts-dejavu-core googletest libgtest-dev
xvfb xdotool imagemagick x11-utils
clang libclang-rt-14-dev clang-format valgrind"

for arch in "$@"; do
  case $arch in
    armhf) packages="$packages g++-arm-linux-gnueabihf qemu-user" ;;
    mipsel) packages="$packages g++-mipsel-linux-gnu qemu-user" ;;
    vm) packages="$packages qemu-system-mips seabios dosfstools mtools cpio" ;;
    *) echo "setup: unknown architecture or part $arch" >&2; exit 2 ;;
  esac
done

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed'; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=""
else
  sudo="sudo"
fi
# Other setups may hold the dpkg lock for a while; wait for it.
apt="apt-get -o DPkg::Lock::Timeout=600"
echo "setup: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$sudo $apt update -q
# shellcheck disable=SC2086
$sudo $apt install -y -q --no-install-recommends $missing
