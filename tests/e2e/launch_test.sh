#!/bin/sh
# Select with A on a script asks first; B declines and the browser goes on.
# After Ok, travok shuts its display down and becomes the shell running the
# script in the focused pane's directory, whose output follows travok's last
# lines on the same standard output.
. "$TRAVOK_SOURCE/tools/driver.sh"

top=$SCRATCH/top
make_tree "$top" "work dir/"
top=$(cd "$top" && pwd -P)
work="$top/work dir"
script="it's \$(done).sh"
printf '#!/bin/sh\npwd -P >marker\necho "script ran"\n' >"$work/$script"
chmod +x "$work/$script"

start_travok "$top"
wait_for_line "path: $top"
press Right
enter "work dir" "$top"
move_to "$script" "$work"

# Declined: the browser goes on, and B then goes up as usual.
press_with_select A
press B
go_up "$work"
enter "work dir" "$top" "work dir/"
move_to "$script" "$work"

press_with_select A
press Right
press A
wait_exit || fail "travok did not end"

expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" "chdir: $work" \
    "chdir: $top" "chdir: $work" "execute: $work/$script" "sync disc" "script ran"
expect_no_stderr
[ "$(cat "$work/marker" 2>/dev/null)" = "$work" ] || fail "the script did not run in $work"
