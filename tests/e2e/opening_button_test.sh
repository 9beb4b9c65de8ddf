#!/bin/sh
# The first text entry of a run, opened with Select let go a moment before X:
# X is still down when the entry starts, and must not be typed (in the centre
# cell it is backspace, which would take the last letter of the name).
. "$TRAVOK_SOURCE/tools/driver.sh"

home=$SCRATCH/home
make_tree "$home/top" report.txt
home=$(cd "$home" && pwd -P)
top=$home/top
ln -s "$(cd "$TRAVOK_BUNDLE" && pwd -P)/graphics" "$home/graphics"

start_travok "$home"
wait_for_line "path: $home"
enter top "$home"

move_to report.txt "$top"
roll_with_select X
wait_for_keyboard
type_text "s"
press Start
wait_for_line "rename: report.txt to report.txts"
[ "$(list_entries "$top" | tr '\n' '|')" = "../|report.txts|" ] || fail "unexpected entries in $top"

quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_no_stderr
