#!/bin/sh
# The tour of "make run" plays to its end and leaves a screenshot of the
# window for each of its pictures.
. "$TRAVOK_SOURCE/tools/driver.sh"

build=$(dirname "$TRAVOK_BUNDLE")
log=$SCRATCH/tour.log
sh "$TRAVOK_SOURCE/tools/tour.sh" "$build" >"$log" 2>&1 || {
    cat "$log" >&2
    fail "the tour failed"
}
grep -qx "tour: screenshots in $build/tour" "$log" || fail "the tour did not say where its screenshots are"
grep -q '^tour: saved ' "$log" || fail "the tour saved no screenshot"
sed -n 's/^tour: saved //p' "$log" >"$SCRATCH/shots"
while read -r shot; do
    size=$(identify -format '%wx%h' "$build/tour/$shot") || fail "cannot read $shot"
    [ "$size" = 320x240 ] || fail "$shot is $size, not 320x240"
done <"$SCRATCH/shots"
