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
# travok's folder for the tour: the staged program, its start file and its
# pictures, linked from the bundle, so that the state file and the launch's
# log the tour leaves are not written into the bundle, which the tests share.
home=$build/tour-home
steps="start demo down enter up marks select jump menu launch launch_return file_info checksums disk_info mkdir rename copy move delete quit"

make_demo() {
    rm -rf "$demo"
    make_tree "$demo" \
        Documents/letter-to-bank.odt Documents/tax-2023.pdf Documents/recipes.txt \
        Music/01-intro.ogg Music/02-harbour-lights.ogg Music/03-night-train.ogg \
        Pictures/beach.jpg Pictures/birthday.png \
        games/ roms/ \
        backup.sh notes.txt readme.md todo.txt .DS_Store ._notes.txt
    # A folder of games, more than a pane's rows, many of their names too long for it.
    (
        cd "$demo/roms" &&
            for name in "Adventure Island (USA).nes" "Alien Soldier (Europe).md" \
                "Another World (Europe).sfc" "Batman Returns (USA).sfc" \
                "Bomberman '94 (Japan).pce" "Castlevania - Bloodlines (USA).md" \
                "Chrono Trigger (USA).sfc" "Contra III - The Alien Wars (USA).sfc" \
                "Donkey Kong Country 2 - Diddy's Kong Quest (USA, Europe) (Rev 1).sfc" \
                "Dr. Mario (Japan, USA).nes" "EarthBound (USA).sfc" "F-Zero (USA).sfc" \
                "Final Fantasy III (USA) (Rev 1).sfc" "Gradius III (USA).sfc" \
                "Gunstar Heroes (USA).md" "Kirby's Dream Land (USA, Europe).gb" \
                "Legend of Zelda, The - A Link to the Past (USA).sfc" \
                "Mega Man X (USA) (Rev 1).sfc" "Metroid (USA).nes" \
                "Mystic Quest Legend (Europe).sfc" "Pilotwings (USA).sfc" \
                "Pocky & Rocky (USA).sfc" "Rock n' Roll Racing (USA).sfc" \
                "Secret of Mana (USA).sfc" "Sonic the Hedgehog 2 (World) (Rev A).md" \
                "Star Fox (USA) (Rev 2).sfc" "Street Fighter II Turbo (USA) (Rev 1).sfc" \
                "Streets of Rage 2 (USA).md" "Super Mario World (USA).sfc" \
                "Super Metroid (Japan, USA) (En,Ja).sfc" "Tetris (World) (Rev 1).gb" \
                "Top Gear (USA).sfc" "Wario's Woods (USA).nes" \
                "Zombies Ate My Neighbors (USA).sfc"; do
                : >"$name"
            done
    )
    # A song with a size and a date worth showing in the File Info popup.
    truncate -s 4404019 "$demo/Music/02-harbour-lights.ogg"
    touch -d '2024-03-09 14:27:00 UTC' "$demo/Music/02-harbour-lights.ogg"
    # A sparse file, to be copied and deleted again; it takes no room of its own.
    truncate -s 512M "$demo/holiday.mp4"
    # Photos enough for the Copying popup to be caught on screen part-way,
    # with the time left, on the slow writer below.
    for i in $(seq 101 130); do
        head -c 1048576 /dev/urandom >"$demo/Pictures/IMG_20240612_$i.jpg"
    done
    # A script to launch: it says what it does, and one thing goes wrong.
    cat >"$demo/backup.sh" <<'SCRIPT'
#!/bin/sh
echo "Documents: 3 files, 0 changed"
echo "Music: 3 files, 1 changed"
ls Pictures/camera 2>&1
exit 2
SCRIPT
    chmod +x "$demo/backup.sh"
}

# Writes into games/, where the tour copies, wait as on a slow card, when the
# build has the slow writer of the end-to-end tests.
slow_writes=${TRAVOK_SLOW_WRITES:-$build/tests/libslow_writes.so}
if [ -f "$slow_writes" ]; then
    DRIVER_RUN_AS="env LD_PRELOAD=$slow_writes SLOW_WRITES_UNDER=$demo/games SLOW_WRITES_MS=100"
fi

shot_count=0
# shot NAME: saves the window as the next NN-NAME.png.
shot() {
    shot_count=$((shot_count + 1))
    shot_file=$(printf '%02d-%s.png' "$shot_count" "$1")
    screenshot "$tour/$shot_file"
    echo "tour: saved $shot_file"
}

# Both panes start in travok's own folder, as on a first start: without the
# state file or the launch's log that an earlier run left there.
step_start() {
    rm -rf "$home"
    mkdir -p "$home"
    for f in travok travok.dge graphics; do ln -s "$TRAVOK_BUNDLE/$f" "$home/$f"; done
    start_travok "$home"
    wait_for_line "path: $home"
    shot start
}

# Each pane walks to the demo folder.
step_demo() {
    open_path "$home" "$demo"
    press Right
    open_path "$home" "$demo"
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

# Start marks the selected entry and steps down; Y, X and Select with B then
# act on the marked entries. Both panes carry marks, each with one under its
# cursor, so that the picture shows a marked row on all four backgrounds.
# Listing a pane again takes its marks away, which leaves both as they were.
step_marks() {
    press Right
    press Down
    press Down
    press Start # Music/
    press Start # Pictures/
    press Up
    press Left
    move_to backup.sh "$demo"
    press Start
    press Down
    press Start # notes.txt
    press Start # readme.md
    press Up
    shot marks
    for pane in Left Right; do
        press "$pane"
        go_up "$demo"
        enter "$(basename "$demo")" "$(dirname "$demo")" "$(basename "$demo")/"
    done
    press Left
}

# While Select is held the help bar shows the second set of commands.
step_select() {
    key_down Select
    shot select
    key_up Select
}

# Select held with Down jumps to the first entry of the next run of names
# with one initial, and shows the initial large while Select stays held.
# Let go, the folder shows its long names with their ends, and the bar at the
# right edge where its window stands.
step_jump() {
    enter roms "$demo"
    key_down Select
    for run in A B C D E F G K L M; do
        press Down
    done
    shot jump
    key_up Select
    shot long-folder
    go_up "$demo/roms"
}

# Select with Left opens the menu of the card's chores. With notes.txt marked
# and selected it offers to mark every .txt file; the title counts the mark.
# B closes it, and the menu's "Clear marks" takes the mark away again; the
# cursor goes back to roms/, where the jump left it.
step_menu() {
    move_to notes.txt "$demo" roms/ # going up placed the folder left
    press Start
    press Up
    key_down Select
    press Left
    key_up Select
    press Down
    press Down
    shot menu
    press B
    key_down Select
    press Left
    key_up Select
    press Down
    press Down
    press Down
    press A
    move_to roms/ "$demo" notes.txt # where the launch begins
}

# Select with A asks before it runs the selected entry through the shell;
# B declines, and the browser goes on.
step_launch() {
    move_to backup.sh "$demo" roms/ # going up placed the folder left
    key_down Select
    press A
    key_up Select
    shot launch
    press B
}

# Select with A again, Right and A: the script runs and travok comes back in
# the same panes, with the "Launch" popup; A closes it.
step_launch_return() {
    key_down Select
    press A
    key_up Select
    press Right
    press A
    await_return
    poll_until 5 return_popup_shown || fail "no Launch popup after the launch"
    shot launch-return
    press A
}

# L shows the selected entry's path, size and modification date (in UTC);
# A closes the popup.
step_file_info() {
    # Back to the first row from backup.sh, where the launch left the cursor.
    rows=$(list_entries "$demo" | awk '$0 == "backup.sh" { print NR - 1; exit }')
    while [ "$rows" -gt 0 ]; do
        press Up
        rows=$((rows - 1))
    done
    enter Music "$demo"
    move_to 02-harbour-lights.ogg "$demo/Music"
    press L
    shot file-info
    press A
}

# The menu's "Checksums" reads the selected song once and shows its size,
# CRC32, MD5 and SHA-1; A closes the message.
step_checksums() {
    key_down Select
    press Left
    key_up Select
    for item in 1 2 3 4 5; do
        press Down
    done
    press A
    sleep 0.5 # for the reading to end
    shot checksums
    press A
}

# R shows the size, use and free space of the file system under /mnt (from
# df -h) and the pane directory's total (from du -h); A closes the popup.
step_disk_info() {
    press R
    sleep 0.5 # for df and du to finish
    shot disk-info
    press A
    press B
    wait_for_line "chdir: $demo"
}

# Select+Y opens "create dir": a text field and the chord keyboard, in the
# lower case layer. The directions held pick a cell, which is highlighted; a
# face button types the character placed like it in the cell. L and R switch
# the layer. Start ends the entry and the directory is made.
step_mkdir() {
    press_with_select Y
    wait_for_keyboard
    shot create-dir
    type_text "Sav"
    key_down Up
    shot cell-held # the cell of Up, where B types "e"
    press B
    key_up Up
    type_text "s"
    to_layer 1
    shot upper-case
    to_layer 3
    shot punctuation
    to_layer 2
    shot digits
    to_layer 0
    press Start
    wait_for_line "mkdir: Saves in $demo"
    shot made-dir
}

# Select+X opens "rename" with the entry's name; three backspaces (X with no
# direction held) and "md" make notes.txt notes.md.
step_rename() {
    move_to notes.txt "$demo" Saves/ # the new directory is placed
    press_with_select X
    wait_for_keyboard
    shot rename
    type_code 8
    type_code 8
    type_code 8
    type_text "md"
    press Start
    wait_for_line "rename: notes.txt to notes.md"
    shot renamed
}

# Y copies the selected tree into the other pane's directory behind the
# "Copying" popup; travok is stopped for a moment during the copy so that the
# screenshot catches the whole job part-way, with the time left. Then a file
# is copied, for the delete to come, and the help bar says so.
step_copy() {
    # The right pane's listing is older than the directories made since:
    # list the demo folder afresh on the way to games/.
    press Right
    go_up "$demo"
    enter "$(basename "$demo")" "$(dirname "$demo")" "$(basename "$demo")/"
    enter games "$demo"
    press Left
    hold Up 1
    move_to Pictures/ "$demo"
    press Y
    wait_for_line "copy: Pictures/ from $demo to $demo/games"
    sleep 2.5
    kill -STOP "$(cat "$SCRATCH/pid")"
    shot copy
    kill -CONT "$(cat "$SCRATCH/pid")"
    poll_until 60 diff -r "$demo/Pictures" "$demo/games/Pictures" ||
        fail "Pictures/ was not copied"
    poll_until 10 copy_ended "$demo/games/Pictures" || fail "the copy of Pictures/ did not end"
    hold Up 1
    move_to holiday.mp4 "$demo"
    press Y
    wait_for_line "copy: holiday.mp4 from $demo to $demo/games"
    poll_until 30 copied "$demo/holiday.mp4" "$demo/games/holiday.mp4" ||
        fail "holiday.mp4 was not copied"
    poll_until 10 copy_ended "$demo/games/holiday.mp4" || fail "the copy of holiday.mp4 did not end"
    shot copied # the help bar says what the copy did, for 3 seconds
}

copied() {
    [ "$(stat -c %s "$2" 2>/dev/null)" = "$(stat -c %s "$1")" ]
}

# X moves the selected entry into the other pane's directory; both panes are
# listed again.
step_move() {
    press Down
    press X
    wait_for_line "move: notes.md from $demo to $demo/games"
    shot move
}

# Select with B asks before it deletes; Right chooses Ok, A deletes.
step_delete() {
    press Right
    move_to holiday.mp4 "$demo/games" notes.md # the entry moved in is placed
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
