#!/bin/sh
# The layering check passes on the sources as they are, and fails on a copy
# of them with one include planted that points up.
set -eu
source=${TRAVOK_SOURCE:?}
check="$source/tools/check_layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sh "$check" "$source"

for folder in fs engine screen input dialogs keyboard fileops app; do
  cp -R "$source/$folder" "$work/$folder"
done
sh "$check" "$work" >/dev/null
echo '#include "app/browser.h"' >>"$work/fs/paths.cpp"
if out=$(sh "$check" "$work"); then
  echo "an include from fs/ up into app/ passed the check" >&2
  exit 1
fi
echo "$out" | grep -qx 'layers: fs/paths.cpp includes app/, which is above fs/' || {
  echo "unexpected report: $out" >&2
  exit 1
}
echo "planted upward include refused"
