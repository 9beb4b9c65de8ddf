#!/bin/sh
# Y copies the selected file or tree into the other pane's directory, X moves
# the selected entry there, Select with B deletes it after Ok; the files on
# disc and the program's lines show each of them.
. "$TRAVOK_SOURCE/tools/driver.sh"

top=$SCRATCH/top
make_tree "$top" left/photos/a.jpg left/photos/trip/b.jpg left/notes.txt left/trash/old.txt right/
top=$(cd "$top" && pwd -P)
left=$top/left
right=$top/right
head -c 3000000 /dev/urandom >"$left/big.bin"
echo "shopping" >"$left/notes.txt"
echo "holiday" >"$left/photos/trip/b.jpg"

start_travok "$top"
wait_for_line "path: $top"
enter left "$top"
press Right
enter right "$top"
press Left

# A tree, then a file of three blocks; the left pane keeps its cursor, so
# two rows down from photos/ (past trash/) is big.bin.
move_to photos/ "$left"
press Y
wait_for_line "copy: photos/ from $left to $right"
poll_until 60 diff -r "$left/photos" "$right/photos" || fail "photos/ was not copied"
poll_until 60 copy_ended "$right/photos" || fail "the copy of photos/ did not end"
press Down
press Down
press Y
wait_for_line "copy: big.bin from $left to $right"
poll_until 60 cmp -s "$left/big.bin" "$right/big.bin" || fail "big.bin was not copied"
poll_until 60 copy_ended "$right/big.bin" || fail "the copy of big.bin did not end"

# Copying it again is refused: the "Error" popup waits for A.
press Y
wait_for_line "copy: big.bin from $left to $right"
poll_until 5 error_popup_shown || fail "no 150 x 100 Error popup after the refused copy"
press A

press Down
press X
wait_for_line "move: notes.txt from $left to $right"
poll_until 10 test -f "$right/notes.txt" || fail "notes.txt was not moved"
[ -e "$left/notes.txt" ] && fail "notes.txt is still in $left"
[ "$(cat "$right/notes.txt")" = shopping ] || fail "notes.txt changed on the way"

# The moved entry was the last one: the cursor is on the new last, big.bin.
move_to trash/ "$left" big.bin
press_with_select B
press Right
press A
wait_for_line "delete: trash/"
[ -e "$left/trash" ] && fail "trash/ was not deleted"

quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" "chdir: $left" \
    "chdir: $right" "copy: photos/ from $left to $right" "copy: big.bin from $left to $right" \
    "copy: big.bin from $left to $right" "move: notes.txt from $left to $right" \
    "delete: trash/" "sync disc"
expect_no_stderr
cmp -s "$left/big.bin" "$right/big.bin" || fail "the refused copy changed big.bin"
[ -e "$left/big.bin" ] && [ -e "$left/photos/trip/b.jpg" ] || fail "a source was lost"
