#!/bin/sh
# travok comes back where it was left: both panes' folders, their selected
# entries and the focused pane are kept in travok.state in its own folder at
# a quit (Start with Select, or SIGTERM), and a start lists them again. A
# damaged state file, or a folder that is gone, gives the start as ever.
. "$TRAVOK_SOURCE/tools/driver.sh"

top=$SCRATCH/top
make_tree "$top" "left/one" "left/two" "left/three" "right ü/x" "right ü/y" "right ü/z"
top=$(cd "$top" && pwd -P)
left=$top/left
right="$top/right ü"

start_travok "$top"
wait_for_line "path: $top"
enter left "$top"
move_to two "$left"
press Right
enter "right ü" "$top"
move_to y "$right"
quit
wait_exit || fail "travok did not quit"
expect_status 0
[ -s "$top/travok.state" ] || fail "no state file in travok's folder"

# delete_selected: Select with B, then Ok.
delete_selected() {
    press_with_select B
    press Right
    press A
}

# The same two folders, entries and focus: a delete acts on the right pane's
# y, and after Left on the left pane's two.
start_travok "$top"
wait_for_line "chdir: $right"
delete_selected
wait_for_line "delete: y"
press Left
delete_selected
wait_for_line "delete: two"
stop_travok
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" "chdir: $left" \
    "chdir: $right" "delete: y" "delete: two" "sync disc"
expect_no_stderr

# Kept at SIGTERM too, with the cursors where the deletes left them: on z,
# which followed y, and on three, the last entry once two, the last, went.
start_travok "$top"
wait_for_line "chdir: $right"
delete_selected
wait_for_line "delete: three"
press Right
delete_selected
wait_for_line "delete: z"
quit
wait_exit || fail "travok did not quit"

# A folder that is gone: that pane starts in travok's folder.
rm -rf "$left"
start_travok "$top"
wait_for_line "chdir: $right"
quit
wait_exit || fail "travok did not quit"
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" "chdir: $right" "sync disc"

# A damaged state file is passed over without a word.
printf 'travok state 1\nleft.directory 2f7\n' >"$top/travok.state"
start_travok "$top"
wait_for_line "path: $top"
quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" "sync disc"
expect_no_stderr
