#!/bin/sh
# Select held with R pages down through a folder of 20,000 entries, repeating
# while held, to its last entry; Y then copies that entry.
. "$TRAVOK_SOURCE/tools/driver.sh"

top=$SCRATCH/top
make_tree "$top" big/ out/
top=$(cd "$top" && pwd -P)
(cd "$top/big" && seq 10000 19999 | sed 's/^/dir/' | xargs mkdir &&
    seq 10000 19999 | sed 's/^/file/' | xargs touch) || fail "cannot make the big folder"
last=file19999

# still: two pictures of the window a second apart are the same.
still() {
    screenshot "$SCRATCH/before.png"
    sleep 1
    screenshot "$SCRATCH/after.png"
    compare -metric AE "$SCRATCH/before.png" "$SCRATCH/after.png" null: 2>/dev/null
}

start_travok "$top"
wait_for_line "path: $top"
enter big "$top"
press Right
enter out "$top"
press Left

# Held until the pane stops moving: at the last entry.
key_down Select
key_down R
poll_until 90 still || fail "the pane did not stop paging"
key_up R
key_up Select

press Y
wait_for_line "copy: $last from $top/big to $top/out"
poll_until 60 test -f "$top/out/$last" || fail "$last was not copied"
poll_until 60 copy_ended "$top/out/$last" || fail "the copy of $last did not end"

quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" "chdir: $top/big" \
    "chdir: $top/out" "copy: $last from $top/big to $top/out" "sync disc"
expect_no_stderr
