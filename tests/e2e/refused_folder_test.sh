#!/bin/sh
# Run as an ordinary user, travok refuses to enter a folder of mode 000 with
# an "Error" popup, goes on, and quits as usual.
. "$TRAVOK_SOURCE/tools/driver.sh"

top=$SCRATCH/top
make_tree "$top" locked/ open/ notes.txt
top=$(cd "$top" && pwd -P)
if [ "$(id -u)" -eq 0 ]; then
    # nobody: the bundle and the font are readable by all; the scratch folder is made so.
    DRIVER_RUN_AS="setpriv --reuid=65534 --regid=65534 --clear-groups"
    chown -R 65534:65534 "$top"
    chmod 755 "$SCRATCH"
    # A checkout under a folder that only its owner may enter (a home, or
    # mktemp -d) keeps nobody from the program itself: nothing to test then.
    if ! $DRIVER_RUN_AS sh -c 'test -x "$1" && test -r "$2" && test -x "$3"' sh \
        "$TRAVOK_BUNDLE/travok" "$TRAVOK_FONT" "$top"; then
        echo "skipped: user nobody cannot reach $TRAVOK_BUNDLE or $top"
        exit 77
    fi
fi
chmod 000 "$top/locked"

error_popup_gone() {
    ! error_popup_shown
}

start_travok "$top"
wait_for_line "path: $top"
move_to locked/ "$top"
press A
poll_until 5 error_popup_shown || fail "no 150 x 100 Error popup for the locked folder"
press A
poll_until 5 error_popup_gone || fail "the Error popup did not close"

# The pane is where it was, with the cursor on locked/: the next entry is open/.
press Down
press A
wait_for_line "chdir: $top/open"

quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" "chdir: $top/open" \
    "sync disc"
expect_no_stderr
chmod 755 "$top/locked"
