#!/bin/sh
# Installs what the 32-bit ARM (armhf) cross build and its emulated tests
# need: Debian's cross compiler, qemu-user, and the armhf runtime libraries of
# SDL 1.2, SDL_image and SDL_ttf. Only the runtime libraries are installed for
# armhf: they sit beside the native ones, while the armhf -dev packages would
# replace the native -dev packages and break the native build. The armhf
# headers are unpacked into the build folder by tools/fetch_deb.sh instead.
# Skips what is already there. Runs apt-get through sudo when not root.
set -eu

packages="g++-arm-linux-gnueabihf qemu-user
libsdl1.2debian:armhf libsdl-image1.2:armhf libsdl-ttf2.0-0:armhf"

if [ "$(id -u)" -eq 0 ]; then
  sudo=""
else
  sudo="sudo"
fi
# Other setups may hold the dpkg lock for a while; wait for it.
apt="apt-get -o DPkg::Lock::Timeout=600"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed'; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

echo "setup: installing$missing"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  $sudo dpkg --add-architecture armhf
fi
$sudo $apt update -q
# shellcheck disable=SC2086
$sudo $apt install -y -q --no-install-recommends $missing
