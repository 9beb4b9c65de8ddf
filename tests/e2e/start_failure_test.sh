#!/bin/sh
# Starts that cannot open the font or record the start folder end with
# "error: init failed" and status 1; option values out of range are ignored.
. "$TRAVOK_SOURCE/tools/driver.sh"

echo "not a font" >"$SCRATCH/notes.ttf"
missing=$SCRATCH/missing.ttf

run_travok "$SCRATCH" -f "$missing"
expect_status 1
expect_stdout "font file: $TRAVOK_FONT" "font file: $missing" "error: init failed"
expect_no_stderr

run_travok "$SCRATCH" -f "$SCRATCH/notes.ttf"
expect_status 1
expect_stdout "font file: $TRAVOK_FONT" "font file: $SCRATCH/notes.ttf" "error: init failed"

# A FIFO or a directory in the font's place is refused at once: nothing
# waits for a writer that never comes.
mkfifo "$SCRATCH/pipe.ttf"
mkdir "$SCRATCH/folder.ttf"
for font in "$SCRATCH/pipe.ttf" "$SCRATCH/folder.ttf"; do
    run_travok "$SCRATCH" -f "$font"
    expect_status 1
    expect_stdout "font file: $TRAVOK_FONT" "font file: $font" "error: init failed"
done

run_travok "$SCRATCH" -s 7 -s 12abc -s 15 -s x -f "$missing"
expect_status 1
expect_stdout "font file: $TRAVOK_FONT" "font size: 12" "font file: $missing" "error: init failed"

# dir_of_length N: makes a folder whose absolute path has N characters.
dir_of_length() {
    base=$(cd "$SCRATCH" && pwd -P)
    name=$(printf "%$(($1 - ${#base} - 1))s" "" | tr ' ' d)
    mkdir "$base/$name" && echo "$base/$name"
}

# The start folder's path must fit 200 bytes with its terminating NUL.
long=$(dir_of_length 200)
run_travok "$long"
expect_status 1
expect_stdout "font file: $TRAVOK_FONT" "font height = N" \
    "dirname of travok too long" "error: init failed"

longest=$(dir_of_length 199)
start_headless "$longest"
wait_for_line "path: $longest"
stop_travok
expect_status 0
