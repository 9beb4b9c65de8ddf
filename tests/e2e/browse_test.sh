#!/bin/sh
# A enters the selected directory and B goes up, each in the focused pane's
# own directory: the two panes share the process's working directory.
. "$TRAVOK_SOURCE/tools/driver.sh"

top=$SCRATCH/top
make_tree "$top" alpha/ beta/ notes.txt
top=$(cd "$top" && pwd -P)
parent=$(dirname "$top")

start_travok "$top"
wait_for_line "path: $top"
press Down
press A
wait_for_line "chdir: $top/alpha"
press B
wait_for_line "chdir: $top"

# A on a file changes nothing.
press Down
press Down
press Down
press A

# The right pane enters beta; B in the left pane then leaves top, not beta.
press Right
press Down
press Down
press A
wait_for_line "chdir: $top/beta"
press Left
press B
wait_for_line "chdir: $parent"

quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" \
    "chdir: $top/alpha" "chdir: $top" "chdir: $top/beta" "chdir: $parent" "sync disc"
expect_no_stderr
