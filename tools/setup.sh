#!/bin/sh
# Installs the Debian packages travok needs to build, test and run, skipping
# what is already there. Runs apt-get through sudo when not root.
set -eu

packages="build-essential cmake pkg-config
libsdl1.2-dev libsdl-image1.2-dev libsdl-ttf2.0-dev libpng-dev
fonts-dejavu-core googletest libgtest-dev
xvfb xdotool imagemagick x11-utils
clang libclang-rt-14-dev clang-format valgrind"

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

echo "setup: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
