#!/bin/sh
# A tap of B of 40 ms while a copy runs on a writer as slow as a card, timed
# to go down and up while one block is written, stops the copy: "copy
# stopped" shows over the browser as it was before the copy, and nothing of
# the copy, neither its hidden entry nor its name, is left in the target.
. "$TRAVOK_SOURCE/tools/driver.sh"

[ -f "${TRAVOK_SLOW_WRITES:-}" ] || fail "no slow writer to preload: $TRAVOK_SLOW_WRITES"
top=$SCRATCH/top
make_tree "$top" left/ right/
top=$(cd "$top" && pwd -P)
left=$top/left
right=$top/right
head -c 8388608 /dev/urandom >"$left/big.bin"
blocks=$SCRATCH/blocks # a line as each block's write begins

# Each block written into right/ waits 300 ms: time for the tap to come and
# go within one.
DRIVER_RUN_AS="env LD_PRELOAD=$TRAVOK_SLOW_WRITES SLOW_WRITES_UNDER=$right SLOW_WRITES_MS=300 SLOW_WRITES_LOG=$blocks"
start_travok "$top"
wait_for_line "path: $top"
enter left "$top"
press Right
enter right "$top"
press Left
move_to big.bin "$left"
screenshot "$SCRATCH/before.png"

second_block_begun() {
    [ -s "$blocks" ] && [ "$(wc -l <"$blocks")" -ge 2 ]
}

# The 120 x 80 "Copy" popup's left border at the height of the Copying
# popup's name, where that popup has none.
stop_shown() {
    screenshot "$SCRATCH/stopped.png"
    border_at "$SCRATCH/stopped.png" 102 120
}

# The screenshot with the 120 x 80 popup's place and the help bar's row,
# where it shows its buttons, painted out.
around_popup() {
    convert "$1" -fill black -draw "rectangle 100,80 219,159" -draw "rectangle 0,230 319,239" "$2"
}

press Y
wait_for_line "copy: big.bin from $left to $right"
poll_until 20 second_block_begun || fail "the copy's second block did not begin"
xdotool keydown "$(button_key B)" sleep 0.04 keyup "$(button_key B)" || fail "xdotool tap of B"
poll_until 20 stop_shown || fail "no \"copy stopped\" popup after a tap of B"
[ "$(wc -l <"$blocks")" -lt 8 ] || fail "the tap was seen only after the last block"
help_bar_shows "A or B: close" || fail "the help bar does not show the message's buttons"
around_popup "$SCRATCH/before.png" "$SCRATCH/before-around.png"
around_popup "$SCRATCH/stopped.png" "$SCRATCH/stopped-around.png"
compare -metric AE "$SCRATCH/before-around.png" "$SCRATCH/stopped-around.png" null: 2>/dev/null ||
    fail "the screen around \"copy stopped\" is not the browser as it was before the copy"
# The popup was seen, so its going means that A closed it and the browser
# drew its panes again.
stop_gone() {
    ! stop_shown
}
press A
poll_until 20 stop_gone || fail "\"copy stopped\" stayed after A"
[ -z "$(ls -A "$right")" ] || fail "the stopped copy left $(ls -A "$right") in $right"

quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" "chdir: $left" \
    "chdir: $right" "copy: big.bin from $left to $right" "sync disc"
expect_no_stderr
