#!/bin/sh
# Select held with Down jumps by first letter through a folder of 2,000
# names: from the top, one press a run reaches the "s" run, whose first entry
# Y then copies.
. "$TRAVOK_SOURCE/tools/driver.sh"

top=$SCRATCH/top
make_tree "$top" big/ out/
top=$(cd "$top" && pwd -P)
letters=abcdefghijklmnopqrstuvwxyz
# 2,000 names, about 77 of each initial: "a0001 game.rom" to "x2000 game.rom".
(cd "$top/big" && seq -w 1 2000 | awk -v l=$letters \
    '{ printf "%s%s game (USA, Europe) (Rev 1).rom\n", substr(l, NR % 26 + 1, 1), $1 }' |
    tr '\n' '\0' | xargs -0 touch) || fail "cannot make the big folder"
[ "$(ls "$top/big" | wc -l)" -eq 2000 ] || fail "the big folder does not hold 2,000 names"
first_s=$(ls "$top/big" | LC_ALL=C sort | grep '^s' | head -n 1)
# The runs before the "s" run: a to r, one press each, and one more onto it.
presses=$(($(printf '%s' "$letters" | sed 's/s.*//' | wc -c) + 1))

start_travok "$top"
wait_for_line "path: $top"
enter big "$top"
press Right
enter out "$top"
press Left

key_down Select
n=0
while [ "$n" -lt "$presses" ]; do
    press Down
    n=$((n + 1))
done
key_up Select

press Y
wait_for_line "copy: $first_s from $top/big to $top/out"
poll_until 30 test -f "$top/out/$first_s" || fail "$first_s was not copied"
poll_until 30 copy_ended "$top/out/$first_s" || fail "the copy of $first_s did not end"

quit
wait_exit || fail "travok did not quit"
expect_status 0
expect_stdout "font file: $TRAVOK_FONT" "font height = N" "path: $top" "chdir: $top/big" \
    "chdir: $top/out" "copy: $first_s from $top/big to $top/out" "sync disc"
expect_no_stderr
