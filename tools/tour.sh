#!/bin/sh
# tour.sh BUILD_DIR: plays a short recorded tour of travok under Xvfb in a demo
# folder BUILD_DIR/demo and saves a screenshot of each step as
# BUILD_DIR/tour/NN-step.png. This is what "make run" does without a display.
#
# The tour is the list of steps in $steps; step_NAME plays step NAME and calls
# shot at the moment its picture is due. A new feature adds its step function
# and puts its name into the list.
set -u
build=$(cd "${1:?usage: tour.sh BUILD_DIR}" && pwd -P)
TRAVOK_SOURCE=$(cd "$(dirname "$0")/.." && pwd -P)
TRAVOK_BUNDLE=$build/bundle
TRAVOK_FONT=${TRAVOK_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
TRAVOK_WORK=$build/tour-work
DRIVER_HOLD=0.15 # slower than the tests, so that each step is clear to see
. "$TRAVOK_SOURCE/tools/driver.sh"

demo=$build/demo
tour=$build/tour
steps="start demo down enter up select launch copy move delete quit"

make_demo() {
    rm -rf "$demo"
    make_tree "$demo" \
        Documents/letter-to-bank.odt Documents/tax-2023.pdf Documents/recipes.txt \
        Music/01-intro.ogg Music/02-harbour-lights.ogg Music/03-night-train.ogg \
        Pictures/beach.jpg Pictures/birthday.png \
        games/ roms/ \
        backup.sh notes.txt readme.md todo.txt
    # Large enough for the copy's progress popup to be caught on screen; sparse,
    # so it takes no room of its own.
    truncate -s 512M "$demo/holiday.mp4"
}

shot_count=0
# shot NAME: saves the window as the next NN-NAME.png.
shot() {
    shot_count=$((shot_count + 1))
    shot_file=$(printf '%02d-%s.png' "$shot_count" "$1")
    screenshot "$tour/$shot_file"
    echo "tour: saved $shot_file"
}

# Both panes start in the bundle, travok's own folder.
step_start() {
    start_travok "$TRAVOK_BUNDLE"
    wait_for_line "path: $TRAVOK_BUNDLE"
    shot start
}

# Each pane walks to the demo folder.
step_demo() {
    open_path "$TRAVOK_BUNDLE" "$demo"
    press Right
    open_path "$TRAVOK_BUNDLE" "$demo"
    press Left
    shot demo
}

step_down() {
    press Down
    press Down
    shot down
}

step_enter() {
    press A
    wait_for_line "chdir: $demo/Music"
    shot enter
}

step_up() {
    press B
    wait_for_line "chdir: $demo"
    shot up
}

# While Select is held the help bar shows the second set of commands.
step_select() {
    key_down Select
    shot select
    key_up Select
}

# Select with A asks before it runs the selected entry through the shell;
# B declines, and the browser goes on.
step_launch() {
    move_to backup.sh "$demo"
    key_down Select
    press A
    key_up Select
    shot launch
    press B
}

# Y copies the selected file into the other pane's directory behind the
# "Copying" popup; travok is stopped for a moment during the copy so that the
# screenshot catches the bar part-way.
step_copy() {
    press Right
    enter games "$demo"
    press Left
    hold Up 1
    move_to holiday.mp4 "$demo"
    press Y
    wait_for_line "copy: holiday.mp4 from $demo to $demo/games"
    sleep 0.15
    kill -STOP "$(cat "$SCRATCH/pid")"
    shot copy
    kill -CONT "$(cat "$SCRATCH/pid")"
    poll_until 30 copied "$demo/holiday.mp4" "$demo/games/holiday.mp4" ||
        fail "holiday.mp4 was not copied"
    pause
}

copied() {
    [ "$(stat -c %s "$2" 2>/dev/null)" = "$(stat -c %s "$1")" ]
}

# X moves the selected entry into the other pane's directory; both panes are
# listed again.
step_move() {
    press Down
    press X
    wait_for_line "move: notes.txt from $demo to $demo/games"
    shot move
}

# Select with B asks before it deletes; Right chooses Ok, A deletes.
step_delete() {
    press Right
    move_to holiday.mp4 "$demo/games"
    press_with_select B
    press Right
    shot delete
    press A
    wait_for_line "delete: holiday.mp4"
    press Left
}

step_quit() {
    quit
    wait_exit || fail "travok did not quit"
    expect_status 0
}

make_demo
rm -rf "$tour"
mkdir -p "$tour"
for step in $steps; do
    echo "tour: step $step"
    "step_$step"
done
echo "tour: screenshots in $tour"
