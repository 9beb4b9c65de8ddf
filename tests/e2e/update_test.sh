#!/bin/sh
# A backup refreshed in one press: a tree copied, then changed and added to
# in the source; Y asks about the taken name, Right and A take Update, and
# the backup then equals the source for what changed, keeps the file the
# backup alone has and the file changed in the backup since, and the help
# bar says what it did.
. "$TRAVOK_SOURCE/tools/driver.sh"

top=$SCRATCH/top
make_tree "$top" left/saves/sub/ right/
top=$(cd "$top" && pwd -P)
left=$top/left
right=$top/right
echo "level 1" >"$left/saves/game.sav"
echo "unchanged" >"$left/saves/same.sav"
echo "deep" >"$left/saves/sub/deep.sav"
echo "mine" >"$left/saves/mine.sav"

start_travok "$top"
wait_for_line "path: $top"
enter left "$top"
press Right
enter right "$top"
press Left

move_to saves/ "$left"
press Y
wait_for_line "copy: saves/ from $left to $right"
poll_until 30 diff -r "$left/saves" "$right/saves" || fail "saves/ was not copied"
poll_until 30 copy_ended "$right/saves" || fail "the copy of saves/ did not end"

# The source changes and grows; the backup gets a file of its own, and one
# of its copies is changed there later than in the source.
echo "level 2, further" >"$left/saves/game.sav"
touch -d '2030-01-01 00:00:00' "$left/saves/game.sav"
echo "deeper" >"$left/saves/sub/deep.sav"
touch -d '2030-01-01 00:00:00' "$left/saves/sub/deep.sav"
echo "new" >"$left/saves/sub/new.sav"
echo "extra" >"$right/saves/extra.txt"
echo "changed in the backup" >"$right/saves/mine.sav"
touch -d '2031-01-01 00:00:00' "$right/saves/mine.sav"

press Y
poll_until 5 copy_question_shown || fail "no question for the taken name"
help_bar_shows "A: choose   B: cancel   LEFT/RIGHT: pick" ||
    fail "the help bar does not show the question's buttons"
press Right
press A
wait_for_line "copy: saves/ from $left to $right"
for name in game.sav sub/deep.sav sub/new.sav same.sav; do
    poll_until 30 cmp -s "$left/saves/$name" "$right/saves/$name" || fail "$name is not as in the source"
done
[ "$(cat "$right/saves/extra.txt")" = extra ] || fail "the backup's own file changed"
[ "$(cat "$right/saves/mine.sav")" = "changed in the backup" ] || fail "the newer backup file was replaced"
[ -z "$(find "$right" -name '.*partial*')" ] || fail "a working entry is left"
poll_until 10 help_bar_shows "updated 2  new 1  same 1  kept 1" ||
    fail "the help bar does not say what the update did"

quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" "chdir: $left" \
    "chdir: $right" "copy: saves/ from $left to $right" "copy: saves/ from $left to $right" \
    "sync disc"
expect_no_stderr
