#!/bin/sh
# The committed keyboard pictures are exactly what keyboard_pictures draws from
# the key table, and what it writes reads back pixel for pixel.
# Usage: pictures_match.sh TOOL FONT GRAPHICS_DIR
set -u
tool=$1
font=$2
graphics=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$tool" "$font" "$scratch" || exit 1
[ "$(ls "$scratch" | wc -l)" -eq 18 ] || { echo "expected 18 pictures"; exit 1; }
"$tool" --check "$font" "$scratch" || exit 1
"$tool" --check "$font" "$graphics" || {
    echo "graphics/ is out of date: run 'cmake --build build --target pictures'"
    exit 1
}
