#!/bin/sh
# With the largest font the help bar reaches below the screen. A frame that
# updates only what it drew (the help bar as Select changes, two rows for a
# step of the cursor) must name no pixel off the screen: the X server refuses
# such an update, and the classic SDL then ends the program.
. "$TRAVOK_SOURCE/tools/driver.sh"

start=$SCRATCH/start
make_tree "$start" docs/ music/ notes.txt todo.txt
start=$(cd "$start" && pwd -P)

start_travok "$start" -s 14
key_down Select
pause
key_up Select
press Down
press Down
press Up
quit
wait_exit || fail "travok did not quit on Start with Select"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font size: 14" "font height = N" "path: $start" "sync disc"
