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
