#!/bin/sh
# Select+Y makes a directory and Select+X renames a file, with the names typed
# as real chords on the chord keyboard: a slip mended with backspace, all four
# layers, a blank and an apostrophe, the rename ended by the enter code instead
# of Start. The second entry starts in the layer the first one left.
. "$TRAVOK_SOURCE/tools/driver.sh"

# travok reads its keyboard pictures from graphics/ in its starting folder.
# That folder is our own, so that no other test's files can change a listing
# on the way to the fixture while the buttons walk there.
home=$SCRATCH/home
make_tree "$home/top" notes.txt
home=$(cd "$home" && pwd -P)
top=$home/top
ln -s "$(cd "$TRAVOK_BUNDLE" && pwd -P)/graphics" "$home/graphics"

start_travok "$home"
wait_for_line "path: $home"
enter top "$home"
browsed=$(wc -l <"$TRAVOK_OUT")

press_with_select Y
wait_for_keyboard
type_text "Dix"
type_code 8 # backspace
type_text "r-2"
press Start
wait_for_line "mkdir: Dir-2 in $top"
[ -d "$top/Dir-2" ] || fail "no directory Dir-2 in $top"

new="Mon's #1.txt"
move_to notes.txt "$top"
press_with_select X
wait_for_keyboard
type_code 12 # clear the name the dialog starts with
type_text "$new"
type_code 13 # enter
wait_for_line "rename: notes.txt to $new"
[ -f "$top/$new" ] || fail "no file \"$new\" in $top"
[ -e "$top/notes.txt" ] && fail "notes.txt is still in $top"
[ "$(list_entries "$top" | tr '\n' '|')" = "../|Dir-2/|$new|" ] || fail "unexpected entries in $top"

quit
wait_exit || fail "travok did not quit"
expect_status 0
tail -n +"$((browsed + 1))" "$TRAVOK_OUT" >"$SCRATCH/after"
printf '%s\n' "mkdir: Dir-2 in $top" "rename: notes.txt to $new" "sync disc" >"$SCRATCH/expected"
diff -u "$SCRATCH/expected" "$SCRATCH/after" >&2 || fail "unexpected stdout after browsing to $top"
expect_no_stderr
