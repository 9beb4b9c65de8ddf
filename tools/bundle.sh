#!/bin/sh
# Usage: bundle.sh BUILD TRIPLET ARCHIVE
# Packs into ARCHIVE (a .tar.gz) what the device gets from the cross build
# BUILD: one folder, travok/, with the stripped program, its start file
# travok.dge, the keyboard pictures in graphics/, and lib/: the dynamic
# loader the program was linked for and every library that the program and
# SDL_image (which it opens at the first text entry) need, found by
# following their NEEDED entries through the cross compiler's C library
# (/usr/TRIPLET/lib) and BUILD's sysroot, the libraries it was linked and
# tested against. travok.dge starts the program through that loader with
# lib/ as its only library path, so no library of the device's own system
# is loaded, and the device's C library may be another one or none.
# Fails, naming it, when a library is found nowhere.
set -eu
build=$1
triplet=$2
archive=$3
sysroot=$build/sysroot
# In the order the tests' emulator searches them (cmake/cross-toolchain.cmake).
# PulseAudio keeps a library of its own in a folder that libpulse names as
# its run path on the system it was built for.
folders="/usr/$triplet/lib $sysroot/usr/lib/$triplet $sysroot/lib/$triplet
  $sysroot/usr/lib/$triplet/pulseaudio"
readelf=$triplet-readelf

staging=$archive.staging
rm -rf "$staging"
trap 'rm -rf "$staging"' EXIT
package=$staging/travok
mkdir -p "$package/lib"
cp "$build/bundle/travok.dge" "$package/"
cp -R "$build/bundle/graphics" "$package/"
rm -f "$package/graphics/.keep"
"$triplet-strip" -o "$package/travok" "$build/bundle/travok"

# The names in the NEEDED entries of the ELF file $1.
needed() {
  "$readelf" -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}

# The library of the name $1 (a soname) in the first folder that has it.
find_library() {
  for folder in $folders; do
    if [ -e "$folder/$1" ]; then
      echo "$folder/$1"
      return 0
    fi
  done
  return 1
}

# The loader, under the name the program asks for: the C library names it
# by that name too, and the loader answers to it once it runs.
loader=$("$readelf" -l "$package/travok" | sed -n 's/.*Requesting program interpreter: \(.*\)\]/\1/p')
[ -n "$loader" ] || { echo "bundle: $build/bundle/travok names no loader" >&2; exit 1; }
loader=${loader##*/}
path=$(find_library "$loader") || { echo "bundle: no $loader in /usr/$triplet/lib" >&2; exit 1; }
cp -L "$path" "$package/lib/$loader"

# Each library is copied once, under its soname, and then followed.
queue="$(needed "$package/travok") libSDL_image-1.2.so.0"
while [ -n "$queue" ]; do
  # shellcheck disable=SC2086
  set -- $queue
  name=$1
  shift
  queue="$*"
  [ -e "$package/lib/$name" ] && continue
  if ! path=$(find_library "$name"); then
    echo "bundle: $name, which the program or its libraries need, is not in: $folders" >&2
    exit 1
  fi
  cp -L "$path" "$package/lib/$name"
  queue="$queue $(needed "$package/lib/$name" | tr '\n' ' ')"
done
chmod 755 "$package/lib/$loader" "$package/travok" "$package/travok.dge"

tar -czf "$archive.new" --owner=0 --group=0 -C "$staging" travok
mv "$archive.new" "$archive"
