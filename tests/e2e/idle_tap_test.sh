#!/bin/sh
# Taps after the browser has idled for a while, each key let go at once: the
# frames then pause 40 ms, and a tap that comes and goes within one pause
# still counts, once. Down steps one row, A enters, B goes up one level.
. "$TRAVOK_SOURCE/tools/driver.sh"

top=$SCRATCH/top
make_tree "$top" sub/x/ sub/y/
top=$(cd "$top" && pwd -P)
sub=$top/sub

# Down and up again in one go, with no pause between: the key state of the
# next pump shows it up already.
tap() {
    xdotool keydown --delay 0 "$(button_key "$1")" keyup --delay 0 "$(button_key "$1")" ||
        fail "xdotool tap of $1"
}

start_travok "$sub"
wait_for_line "path: $sub"
sleep 2.5
tap Down # from ../ to x/
sleep 2.5
tap A
wait_for_line "chdir: $sub/x"
sleep 2.5
tap B
wait_for_line "chdir: $sub"
sleep 2.5
tap B
wait_for_line "chdir: $top"
quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $sub" "chdir: $sub/x" \
    "chdir: $sub" "chdir: $top" "sync disc"
expect_no_stderr
