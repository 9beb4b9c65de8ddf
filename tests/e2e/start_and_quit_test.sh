#!/bin/sh
# Starting in a folder shows it, and quitting with Start and Select (or a quit
# request of the system, here SIGTERM) flushes the discs and ends with status 0.
. "$TRAVOK_SOURCE/tools/driver.sh"

start=$SCRATCH/start
make_tree "$start" docs/ notes.txt
start=$(cd "$start" && pwd -P)

start_travok "$start"
quit
wait_exit || fail "travok did not quit on Start with Select"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $start" "sync disc"
expect_no_stderr

start_travok "$start"
stop_travok
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $start" "sync disc"

# A quit request while a popup waits for a person is not lost: the question
# is answered with Cancel and a message with Ok, and the program ends as from
# the browser.
make_tree "$start" keep.txt
start_travok "$start"
wait_for_line "path: $start"
move_to keep.txt "$start"
press_with_select B
sleep 0.5
stop_travok
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $start" "sync disc"
[ -e "$start/keep.txt" ] || fail "the file went although the question was not answered"

# travok started outside its own folder finds no keyboard pictures there: the
# rename is not opened, an "Error" popup names the picture, and the program
# goes on until the quit request.
start_travok "$start"
wait_for_line "path: $start"
move_to keep.txt "$start" keep.txt # where the quit before left the cursor
press_with_select X
sleep 0.5
screenshot "$SCRATCH/no-pictures.png"
convert "$SCRATCH/no-pictures.png" -format "%[fx:int(255*p{85,70}.b)]" info: |
    awk '{ exit !($1 >= 240) }' || fail "no popup for the missing pictures"
stop_travok
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $start" "sync disc"
[ -e "$start/keep.txt" ] || fail "the file was renamed"
