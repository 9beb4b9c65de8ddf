#!/bin/sh
# Start marks entries one by one; Y then copies exactly the marked ones into
# the other pane's directory, and Select with B deletes the marked ones after
# a single question.
. "$TRAVOK_SOURCE/tools/driver.sh"

top=$SCRATCH/top
make_tree "$top" left/ right/
top=$(cd "$top" && pwd -P)
left=$top/left
right=$top/right
for name in one two three four five; do
    head -c 200000 /dev/urandom >"$left/$name.ogg"
done
# The pane lists ../ five.ogg four.ogg one.ogg three.ogg two.ogg.

start_travok "$top"
wait_for_line "path: $top"
enter left "$top"
press Right
enter right "$top"
press Left

# Each Start marks and steps down: five, then one, then two.
press Down
press Start
press Down
press Start
press Down
press Start
press Y
for name in five one two; do
    wait_for_line "copy: $name.ogg from $left to $right"
done
for name in five one two; do
    poll_until 10 cmp -s "$left/$name.ogg" "$right/$name.ogg" || fail "$name.ogg was not copied"
done
poll_until 10 copy_ended "$right/two.ogg" || fail "the copy of the marked entries did not end"
[ "$(ls "$right" | tr '\n' ' ')" = "five.ogg one.ogg two.ogg " ] ||
    fail "the other pane holds $(ls "$right" | tr '\n' ' ')"

# The copy left the cursor on two.ogg and took the marks away: mark three
# and four, then delete them with one Ok.
press Up
press Start
press Up
press Up
press Up
press Start
press_with_select B
press Right
press A
wait_for_line "delete: four.ogg"
wait_for_line "delete: three.ogg"
[ "$(ls "$left" | tr '\n' ' ')" = "five.ogg one.ogg two.ogg " ] ||
    fail "the marked pane holds $(ls "$left" | tr '\n' ' ')"

quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" "chdir: $left" \
    "chdir: $right" "copy: five.ogg from $left to $right" "copy: one.ogg from $left to $right" \
    "copy: two.ogg from $left to $right" "delete: four.ogg" "delete: three.ogg" "sync disc"
expect_no_stderr
