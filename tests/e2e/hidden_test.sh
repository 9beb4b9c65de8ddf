#!/bin/sh
# The menu's "Hide hidden entries" takes .DS_Store and the ._ files of a Mac
# out of the panes, and the choice is kept in travok.state: after a quit and
# a start they are still hidden.
. "$TRAVOK_SOURCE/tools/driver.sh"

top=$SCRATCH/top
make_tree "$top" .DS_Store ._a.jpg a.jpg b.jpg
top=$(cd "$top" && pwd -P)

# open_menu: Select with Left.
open_menu() {
    key_down Select
    press Left
    key_up Select
}

start_travok "$top"
wait_for_line "path: $top"
open_menu
press A # the first item: "Hide hidden entries"
quit
wait_exit || fail "travok did not quit"
expect_status 0
[ -s "$top/travok.state" ] || fail "no state file in travok's folder"

# Started again, the pane lists ../ a.jpg b.jpg: the entry below "../" is
# a.jpg, not .DS_Store, and it is what a delete acts on.
start_travok "$top"
wait_for_line "path: $top"
press Down
press_with_select B
press Right
press A
wait_for_line "delete: a.jpg"
[ -e "$top/.DS_Store" ] && [ -e "$top/._a.jpg" ] || fail "a hidden entry is gone"
[ ! -e "$top/a.jpg" ] || fail "a.jpg was not deleted"

# Shown again, the entry below "../" is .DS_Store once more.
open_menu
press A # "Show hidden entries (2)"
hold Up 1
press Down
press_with_select B
press Right
press A
wait_for_line "delete: .DS_Store"
quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" "delete: a.jpg" \
    "delete: .DS_Store" "sync disc"
expect_no_stderr
