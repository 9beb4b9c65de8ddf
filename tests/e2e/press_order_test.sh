#!/bin/sh
# Two taps that reach travok while it is stopped, so that it takes both in
# one go, act in the order they were made: with the right pane focused, Left
# and then Down move the focus to the left pane and its cursor down one row
# there, onto a/, which A enters. Taken in the buttons' order instead, Down
# would move the right pane's cursor and A would enter the left pane's ../.
. "$TRAVOK_SOURCE/tools/driver.sh"

top=$SCRATCH/top
make_tree "$top" left/a/ left/b/ right/c/ right/d/
top=$(cd "$top" && pwd -P)

travok_stopped() {
    driver_stat=$(cat "/proc/$(cat "$SCRATCH/pid")/stat") || return 1
    driver_state=${driver_stat##*) }
    [ "${driver_state%% *}" = T ]
}

tap() {
    xdotool key "$(button_key "$1")" || fail "xdotool tap of $1"
}

start_travok "$top"
wait_for_line "path: $top"
enter left "$top"
press Right
enter right "$top"

poll_until 60 driver_polling || fail "travok does not poll its buttons"
kill -STOP "$(cat "$SCRATCH/pid")" || fail "could not stop travok"
poll_until 10 travok_stopped || fail "travok did not stop"
tap Left
sleep 0.1
tap Down
sleep 0.1
kill -CONT "$(cat "$SCRATCH/pid")" || fail "could not resume travok"
press A
wait_for_line "chdir: $top/left/a"
quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" "chdir: $top/left" \
    "chdir: $top/right" "chdir: $top/left/a" "sync disc"
expect_no_stderr
