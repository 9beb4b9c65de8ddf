#!/bin/sh
# Usage: check_layers.sh [SOURCE_DIR]
# The program's folders from the bottom up: each may include its own headers
# and those of the folders before it in this list, never one after it. The
# tests, the tools and the benchmarks may include anything.
set -u
layers="fs engine screen input dialogs keyboard fileops app"
root=${1:-$(dirname "$0")/..}
status=0

rank() {
  n=0
  for layer in $layers; do
    if [ "$layer" = "$1" ]; then
      echo "$n"
      return
    fi
    n=$((n + 1))
  done
  echo -1
}

for folder in $layers; do
  own=$(rank "$folder")
  for file in "$root/$folder"/*.h "$root/$folder"/*.cpp; do
    [ -e "$file" ] || continue
    # Every quoted include names its folder first: "folder/name.h".
    for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)\/.*/\1/p' "$file"); do
      other=$(rank "$included")
      if [ "$other" -lt 0 ]; then
        echo "layers: $folder/$(basename "$file") includes $included/, which is no layer"
        status=1
      elif [ "$other" -gt "$own" ]; then
        echo "layers: $folder/$(basename "$file") includes $included/, which is above $folder/"
        status=1
      fi
    done
  done
done
[ $status -eq 0 ] && echo "layers: every include points down ($layers)"
exit $status
