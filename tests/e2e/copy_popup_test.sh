#!/bin/sh
# A tree copied onto a writer as slow as a card shows the whole job while it
# runs: "B: stop" in the help bar and a line of counts under the bar of the
# "Copying" popup. When it has ended the help bar says what it did, and a few
# seconds later it is the browser's again.
. "$TRAVOK_SOURCE/tools/driver.sh"

[ -f "${TRAVOK_SLOW_WRITES:-}" ] || fail "no slow writer to preload: $TRAVOK_SLOW_WRITES"
top=$SCRATCH/top
make_tree "$top" left/tree/sub/ right/
top=$(cd "$top" && pwd -P)
left=$top/left
right=$top/right
for f in tree/a tree/b tree/sub/c tree/sub/d; do
    head -c 2097152 /dev/urandom >"$left/$f"
done
blocks=$SCRATCH/blocks

DRIVER_RUN_AS="env LD_PRELOAD=$TRAVOK_SLOW_WRITES SLOW_WRITES_UNDER=$right SLOW_WRITES_MS=250 SLOW_WRITES_LOG=$blocks"
start_travok "$top"
wait_for_line "path: $top"
enter left "$top"
press Right
enter right "$top"
press Left
move_to tree/ "$left"

third_block_begun() {
    [ -s "$blocks" ] && [ "$(wc -l <"$blocks")" -ge 3 ]
}

# The first line under the popup's bar holds text: its darkest pixel is dark.
# The popup's lines follow the fonts' heights: the main font's, which travok
# prints, and the small font's, the height of its rendered text.
count_line_shown() {
    line_height=$(sed -n 's/^font height = \([0-9]*\)$/\1/p' "$TRAVOK_OUT")
    help_text_picture "B: stop" "$SCRATCH/small.png"
    small_height=$(identify -format %h "$SCRATCH/small.png")
    height=$((2 * line_height + 2 * small_height + 35))
    [ "$height" -gt 100 ] && height=100
    bar_y=$(((240 - height) / 2 + 2 * line_height + 15))
    window_picture "$SCRATCH/count.png" "220x${small_height}+50+$((bar_y + 14))" &&
        convert "$SCRATCH/count.png" -colorspace Gray -format "%[fx:int(255*minima)]" info: |
        awk '{ exit !($1 < 100) }'
}

press Y
wait_for_line "copy: tree/ from $left to $right"
poll_until 20 third_block_begun || fail "the copy's third block did not begin"
poll_until 5 help_bar_shows "B: stop" || fail "the help bar does not read \"B: stop\" during the copy"
count_line_shown || fail "no count line under the bar of the Copying popup"
poll_until 60 copy_ended "$right/tree" || fail "the copy of tree/ did not end"
diff -r "$left/tree" "$right/tree" || fail "tree/ was not copied whole"
help_bar_begins "copied 1 entry, 8.0M in 0:0" || fail "the help bar does not say what the copy did"
poll_until 6 help_bar_shows "A: chdir  B: up" 50 ||
    fail "the help bar is not the browser's a few seconds after the copy"

quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" "chdir: $left" \
    "chdir: $right" "copy: tree/ from $left to $right" "sync disc"
expect_no_stderr
