#!/bin/sh
# Usage: fetch_sysroot.sh ARCH FOLDER
# Unpacks into FOLDER, without installing anything, Debian's ARCH runtime
# libraries of SDL 1.2, SDL_image and SDL_ttf with all that they depend on,
# the headers of their -dev packages, and zlib's and Nettle's static
# libraries with their headers: what a cross build links against
# and what its programs load under qemu-user. apt works on a package list and
# a package status of its own in FOLDER/apt, so the machine's dpkg neither
# learns the architecture nor has to match its C library's version (Debian's
# security archive does not carry every architecture). Does nothing when
# FOLDER already holds this.
set -eu
arch=$1
dest=$2
runtime="libsdl1.2debian libsdl-image1.2 libsdl-ttf2.0-0"
# zlib1g-dev and nettle-dev also for their static libraries, which are
# linked into the program.
headers="libsdl1.2-dev libsdl-image1.2-dev libsdl-ttf2.0-dev zlib1g-dev nettle-dev"
stamp="$dest/.fetched"
want="$arch $runtime $headers"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi

rm -rf "$dest"
state="$dest/apt"
mkdir -p "$state/lists/partial" "$state/cache/archives/partial"
: >"$state/status"
# apt downloads as _apt, which must be able to write there.
chmod -R 777 "$state"
apt="apt-get -q -o APT::Architecture=$arch -o APT::Architectures::=$arch
  -o Dir::State::Lists=$state/lists -o Dir::State::status=$state/status
  -o Dir::Cache=$state/cache -o Debug::NoLocking=1"

$apt update >"$state/update.log" || { cat "$state/update.log" >&2; exit 1; }
# With an empty status every dependency counts as missing: install
# --download-only fetches the whole closure of the runtime libraries.
# shellcheck disable=SC2086
$apt -y --no-install-recommends --download-only install $runtime >/dev/null
# The -dev packages alone, for their headers: their own dependencies are the
# -dev packages of X11, ALSA, PulseAudio, ..., which nothing here needs.
# shellcheck disable=SC2086
(cd "$state/cache/archives" && $apt download $headers >/dev/null)
# The C and C++ runtime libraries are the cross compiler's own, which its
# loader needs (see cmake/cross-toolchain.cmake).
for deb in "$state"/cache/archives/*.deb; do
  case ${deb##*/} in
    libc6_* | libgcc-s1_* | libstdc++6_*) ;;
    *) dpkg -x "$deb" "$dest" ;;
  esac
done
rm -rf "$state"
echo "$want" >"$stamp"
