#!/bin/sh
# Select with A on a script asks first; B declines and the browser goes on.
# After Ok, travok shuts its display down and becomes the shell, which runs
# the script in the focused pane's directory with its output following
# travok's last lines, keeps that output in launch.log in travok's folder,
# and starts travok again through its start file, with its options: the new
# start shows the "Launch" popup with the script's name, how it ended and the
# last lines it printed.
. "$TRAVOK_SOURCE/tools/driver.sh"

# travok's own folder, with its start file, the program and the pictures.
home=$SCRATCH/home
mkdir -p "$home"
for f in travok.dge travok graphics; do ln -s "$TRAVOK_BUNDLE/$f" "$home/$f"; done
home=$(cd "$home" && pwd -P)
top=$SCRATCH/top
make_tree "$top" "work dir/" "odd/"
top=$(cd "$top" && pwd -P)
work="$top/work dir"
script="it's \$(done).sh"
printf '#!/bin/sh\npwd -P >marker\necho "script ran"\necho "and says so" >&2\nexit 3\n' >"$work/$script"
chmod +x "$work/$script"
# Launched later: a file that is no program, one with an odd name, one that
# prints 2 MiB, and one that runs until it is stopped.
printf 'echo never\n' >"$work/plain.txt"
odd="a b;'c\"
d.sh"
printf '#!/bin/sh\necho odd >"$(dirname "$0")/ran"\n' >"$top/odd/$odd"
printf '#!/bin/sh\nyes "line of output" | head -c 2097152\n' >"$work/chatty.sh"
printf '#!/bin/sh\necho started\nwhile :; do sleep 0.05; done\n' >"$work/loops.sh"
chmod +x "$top/odd/$odd" "$work/chatty.sh" "$work/loops.sh"

# launch_selected: Select with A, then Ok.
launch_selected() {
    press_with_select A
    press Right
    press A
}

# The left pane goes to $top, the right one to the script's folder.
start_travok "$home"
wait_for_line "path: $home"
open_path "$home" "$top"
press Right
open_path "$home" "$work"
move_to "$script" "$work"

# Declined: the browser goes on, and B then goes up as usual.
press_with_select A
press B
go_up "$work"
enter "work dir" "$top" "work dir/"
move_to "$script" "$work"

# Ok: the script runs, and travok comes back with both panes where they
# were, the right one focused on the script.
launch_selected
wait_for_line "execute: $work/$script"
await_return
wait_for_line "chdir: $top"
wait_for_line "chdir: $work"
[ "$(cat "$work/marker" 2>/dev/null)" = "$work" ] || fail "the script did not run in $work"
[ "$(cat "$home/launch.log")" = "script ran
and says so" ] || fail "launch.log holds: $(cat "$home/launch.log")"
poll_until 5 return_popup_shown || fail "no Launch popup after the return"
return_popup "$SCRATCH/returned.png"
[ -e "$home/launch.status" ] && fail "the record is still there while the popup shows"
press A
quit
wait_exit || fail "travok did not end"
expect_status 0
grep -qx "script ran" "$TRAVOK_OUT" || fail "the script's output did not follow travok's lines"
[ "$(grep -c '^font file: ' "$TRAVOK_OUT")" = 2 ] || fail "travok did not start again with its options"
expect_no_stderr

# The popup is the one a record of status 3 of that script and its two lines show.
printf 'travok launch 1\n%s\n3\n' "$work/$script" >"$home/launch.status"
start_travok "$home"
poll_until 5 return_popup_shown || fail "no Launch popup for the written record"
return_popup "$SCRATCH/expected.png"
[ "$(compare -metric AE "$SCRATCH/returned.png" "$SCRATCH/expected.png" null: 2>&1)" = 0 ] ||
    fail "the popup after the return differs from the expected one"
press A

# A file without execute permission, next to the script: the shell's
# complaint comes back.
move_to plain.txt "$work" "$script"
launch_selected
await_return
grep -q "plain.txt: Permission denied" "$home/launch.log" || fail "no complaint in the log: $(cat "$home/launch.log")"
poll_until 5 return_popup_shown || fail "no Launch popup after a file that cannot run"
press A

# A name with blanks, quotes, a semicolon and a newline runs that one file.
go_up "$work"
enter odd "$top" "work dir/"
press Down # its only entry
launch_selected
await_return
[ "$(cat "$top/odd/ran" 2>/dev/null)" = odd ] || fail "the file with the odd name did not run"
poll_until 5 return_popup_shown || fail "no Launch popup after the odd name"
press A

# 2 MiB of output: all of it on the standard output, its first 1 MiB in the
# log, and the popup with the log's last lines.
go_up "$top/odd"
enter "work dir" "$top" "odd/"
move_to chatty.sh "$work"
launch_selected
await_return
[ "$(wc -c <"$home/launch.log")" = 1048576 ] || fail "the log holds $(wc -c <"$home/launch.log") bytes"
yes "line of output" | head -c 1048576 | cmp -s - "$home/launch.log" || fail "the log is not the first MiB"
[ "$(grep -c '^line of output$' "$TRAVOK_OUT")" = $((2097152 / 15)) ] ||
    fail "not all of the output reached the standard output"
poll_until 5 return_popup_shown || fail "no Launch popup after 2 MiB of output"
press A

# SIGTERM to the shell while the script runs: passed on, recorded, and the
# next start says so.
move_to loops.sh "$work" chatty.sh
launch_selected
poll_until 10 grep -qx started "$home/launch.log" || fail "the script did not start"
kill -TERM "$(cat "$SCRATCH/pid")"
wait_exit 15 || fail "the shell did not end on SIGTERM"
expect_status 143
[ "$(tail -n 1 "$home/launch.status")" = 143 ] || fail "the record holds: $(cat "$home/launch.status")"
start_travok "$home"
poll_until 5 return_popup_shown || fail "no Launch popup after SIGTERM"
return_popup "$SCRATCH/signal.png"
press A
quit
wait_exit || fail "travok did not end"
printf 'travok launch 1\n%s\n143\n' "$work/loops.sh" >"$home/launch.status"
start_travok "$home"
poll_until 5 return_popup_shown || fail "no Launch popup for the written record"
return_popup "$SCRATCH/expected.png"
[ "$(compare -metric AE "$SCRATCH/signal.png" "$SCRATCH/expected.png" null: 2>&1)" = 0 ] ||
    fail "the popup after SIGTERM differs from the one of status 143"
press A
quit
wait_exit || fail "travok did not end"
expect_status 0

# The shell cannot be started (a file that is no program bound over /bin/sh,
# in a mount namespace of travok's own): travok starts its start file afresh
# in its folder, without options, as it always did. Here the start file is
# the program itself, since no shell script can run without /bin/sh; without
# options it looks for the device's font, which is not here.
printf '#!/bin/sh\nexec unshare -m /bin/sh -c '"'"'mount --bind /dev/null /bin/sh && exec "$@"'"'"' sh "$@"\n' \
    >"$SCRATCH/no-shell"
chmod +x "$SCRATCH/no-shell"
if ! "$SCRATCH/no-shell" true 2>/dev/null; then
    echo "no mount namespace here: the failed shell is left out"
    exit 0
fi
bare=$SCRATCH/bare
mkdir -p "$bare"
ln -s "$TRAVOK_BUNDLE/travok" "$bare/travok.dge"
printf '#!/bin/sh\necho never\n' >"$bare/run.sh"
chmod +x "$bare/run.sh"
bare=$(cd "$bare" && pwd -P)
DRIVER_RUN_AS=$SCRATCH/no-shell
start_travok "$bare"
move_to run.sh "$bare"
launch_selected
wait_exit || fail "travok did not end"
expect_status 1
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $bare" "execute: $bare/run.sh" \
    "sync disc" "error: init failed"
