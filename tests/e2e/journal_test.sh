#!/bin/sh
# A copy removes only what it made: the user's own entry named like a working
# entry survives a copy, and the working entry of a copy killed halfway is
# removed, by the journal, when travok next starts, and nothing else is.
. "$TRAVOK_SOURCE/tools/driver.sh"

[ -f "${TRAVOK_SLOW_WRITES:-}" ] || fail "no slow writer to preload: $TRAVOK_SLOW_WRITES"
top=$SCRATCH/top
make_tree "$top" left/photos/a.jpg right/.photos.partial/img1.jpg
top=$(cd "$top" && pwd -P)
left=$top/left
right=$top/right
echo "the only copy" >"$right/.photos.partial/img1.jpg"
head -c 8388608 /dev/urandom >"$left/big.bin"
echo "mine" >"$right/.big.bin.partial-0123456789abcdef"

# Each block written into right/ waits 200 ms, as on a slow card, and waits
# on while the file $hold exists: the power is cut while a block is held
# there, however slowly the machine runs this script.
blocks=$SCRATCH/blocks # a line as each block's write begins
hold=$SCRATCH/hold
DRIVER_RUN_AS="env LD_PRELOAD=$TRAVOK_SLOW_WRITES SLOW_WRITES_UNDER=$right SLOW_WRITES_MS=200 \
SLOW_WRITES_LOG=$blocks SLOW_WRITES_HOLD=$hold"
start_travok "$top"
wait_for_line "path: $top"
enter left "$top"
press Right
enter right "$top"
press Left

move_to photos/ "$left"
press Y
wait_for_line "copy: photos/ from $left to $right"
poll_until 60 copy_ended "$right/photos" || fail "the copy of photos/ did not end"
[ -f "$right/photos/a.jpg" ] || fail "photos/ was not copied"
[ "$(cat "$right/.photos.partial/img1.jpg")" = "the only copy" ] ||
    fail "the user's .photos.partial/ was touched"

# A power cut halfway through the copy of big.bin: its working entry and
# the journal's record of it stay.
: >"$hold"
: >"$blocks"
move_to big.bin "$left" photos/ # the copy left the cursor on photos/
press Y
wait_for_line "copy: big.bin from $left to $right"
working() {
    find "$right" -maxdepth 1 -name '.big.bin.partial-*' ! -name '.big.bin.partial-0123456789abcdef' |
        grep -q .
}
poll_until 30 test -s "$blocks" || fail "the copy of big.bin wrote no block"
working || fail "no working entry of big.bin while its block was written"
kill -9 "$(cat "$SCRATCH/pid")"
wait_exit 10 || fail "travok did not end on SIGKILL"
records() {
    sh "$TRAVOK_SOURCE/tools/slot_text.sh" "$top/travok.journal" | grep -c -v '^travok journal'
}
[ "$(records)" -eq 1 ] || fail "the journal does not hold the copy's record after the kill"
[ -e "$right/big.bin" ] && fail "big.bin has its final name after the kill"
working || fail "the working entry did not outlive the kill"

# The next start removes exactly that working entry.
DRIVER_RUN_AS=""
start_travok "$top"
wait_for_line "path: $top"
working && fail "the next start left the working entry"
[ "$(records)" -eq 0 ] || fail "the journal still holds records after the clean-up"
[ "$(cat "$right/.big.bin.partial-0123456789abcdef")" = mine ] ||
    fail "the user's .big.bin.partial-0123456789abcdef was touched"
[ "$(cat "$right/.photos.partial/img1.jpg")" = "the only copy" ] ||
    fail "the user's .photos.partial/ was touched"
quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_no_stderr
