#!/bin/sh
# Usage: test_sdl12_compat.sh BUILD
# Runs the unit and end-to-end tests of the native build BUILD once more on
# sdl12-compat, the re-implementation of SDL 1.2 on SDL 2 that newer
# distributions ship in place of the classic library. The package is unpacked
# into BUILD, not installed; the same binaries load it through
# LD_LIBRARY_PATH (SDL_image and SDL_ttf follow, since they load SDL 1.2 by
# its soname too).
set -eu
build=$(cd "$1" && pwd)
jobs=$(nproc)
compat="$build/sdl12-compat"

sh "$(dirname "$0")/fetch_deb.sh" "$compat" libsdl1.2-compat
libdir=$(dirname "$(find "$compat/usr/lib" -name libSDL-1.2.so.0 | head -n 1)")
LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export LD_LIBRARY_PATH

# Proves the run below is not on the classic library after all.
if ! ldd "$build/bundle/travok" | grep -q "libSDL-1.2.so.0 => $libdir/"; then
  echo "sdl12-compat: travok does not load $libdir/libSDL-1.2.so.0" >&2
  exit 1
fi
cd "$build" && ctest -L 'unit|e2e' -j "$jobs" --output-on-failure
