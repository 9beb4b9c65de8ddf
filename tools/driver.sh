# Drives the built travok from the outside, for the end-to-end tests and the
# tour: a private Xvfb, the program in a chosen start folder, button presses
# through xdotool, screenshots, and checks of its output and exit status.
#
# Source it after setting TRAVOK_BUNDLE (the staged folder), TRAVOK_FONT (a
# TrueType file) and TRAVOK_WORK (where scratch folders go). Sourcing makes a
# scratch folder $SCRATCH and a trap that, on exit, stops what the driver
# started (and nothing else) and removes $SCRATCH unless a check failed.
#
# The program polls its buttons every 10 ms and, without a window manager,
# only sees keys while its window has the focus, which start_travok gives it.
# A press holds the key for $DRIVER_HOLD seconds: long enough for several
# polls, well short of the 30 polls after which an arrow starts to repeat.

: "${TRAVOK_BUNDLE:?TRAVOK_BUNDLE must name the staged folder}"
: "${TRAVOK_FONT:?TRAVOK_FONT must name a TrueType font}"
: "${TRAVOK_WORK:?TRAVOK_WORK must name a folder for scratch files}"
DRIVER_HOLD=${DRIVER_HOLD:-0.08}
# A command that travok is run through, such as setpriv to run it as another
# user; empty to run it as it is.
DRIVER_RUN_AS=${DRIVER_RUN_AS:-}

mkdir -p "$TRAVOK_WORK"
SCRATCH=$(mktemp -d "$TRAVOK_WORK/$(basename "$0" .sh).XXXXXX")
TRAVOK_OUT=$SCRATCH/stdout # the program's standard output
TRAVOK_ERR=$SCRATCH/stderr # and its standard error
STATUS=""                  # its exit status, once wait_exit or run_travok saw it
driver_xvfb=""
driver_window=""
driver_seen=0 # stdout lines already matched by wait_for_line
driver_failed=0

# The device's buttons as the X key names that SDL reads as their keys.
button_key() {
    [ -s "$SCRATCH/buttons" ] || "$TRAVOK_PICTURE_TOOL" --buttons >"$SCRATCH/buttons" ||
        fail "cannot list the buttons' keys with $TRAVOK_PICTURE_TOOL"
    driver_key=$(awk -v b="$1" '$1 == b { print $2; exit }' "$SCRATCH/buttons")
    [ -n "$driver_key" ] || fail "unknown button: $1"
    echo "$driver_key"
}

# fail MESSAGE: reports a failed check with what the program printed, and ends.
fail() {
    driver_failed=1
    echo "FAIL: $*" >&2
    for f in "$TRAVOK_OUT" "$TRAVOK_ERR"; do
        [ -s "$f" ] && { echo "--- $(basename "$f") of travok:" >&2; cat "$f" >&2; }
    done
    echo "--- scratch folder kept: $SCRATCH" >&2
    exit 1
}

# poll_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds;
# returns 1 when SECONDS (a whole number) have passed first.
poll_until() {
    driver_polls=$(($1 * 20))
    shift
    until "$@"; do
        driver_polls=$((driver_polls - 1))
        [ "$driver_polls" -gt 0 ] || return 1
        sleep 0.05
    done
}

driver_cleanup() {
    if [ -s "$SCRATCH/pid" ] && [ ! -e "$SCRATCH/status" ]; then
        kill "$(cat "$SCRATCH/pid")" 2>/dev/null
        poll_until 3 test -e "$SCRATCH/status" || kill -9 "$(cat "$SCRATCH/pid")" 2>/dev/null
    fi
    if [ -n "$driver_xvfb" ]; then
        kill "$driver_xvfb" 2>/dev/null
        wait "$driver_xvfb" 2>/dev/null
    fi
    [ "$driver_failed" -eq 0 ] && rm -rf "$SCRATCH"
}
trap driver_cleanup EXIT
trap 'driver_failed=1; exit 130' INT TERM

# make_tree ROOT ENTRY...: makes each ENTRY under ROOT; an entry ending in "/"
# is a directory, any other an empty file. Parents are made as needed.
make_tree() {
    driver_root=$1
    shift
    for e in "$@"; do
        case $e in
        */) mkdir -p "$driver_root/$e" ;;
        *) mkdir -p "$(dirname "$driver_root/$e")" && : >"$driver_root/$e" ;;
        esac
    done
}

# list_entries DIR: DIR's entries in the order a pane lists them: "../" and
# the directories with their slash, then everything else (symbolic links
# too), each group in byte order.
list_entries() {
    {
        echo ../
        find "$1" -mindepth 1 -maxdepth 1 -type d -printf '%f/\n'
    } | LC_ALL=C sort
    find "$1" -mindepth 1 -maxdepth 1 ! -type d -printf '%f\n' | LC_ALL=C sort
}

# start_display: starts Xvfb on a display it picks itself; sets DISPLAY.
# 16 bits, as the device's screen is: travok's 16-bit screen then reaches the
# window as it is, with no conversion in the program.
# -noreset: by default the server resets when its last client leaves, and a
# travok connecting during the reset of an xdotool's leaving fails to start.
# -r: no key repeat by the server; a held key stays held, like a button.
start_display() {
    Xvfb -displayfd 3 -screen 0 320x240x16 -nolisten tcp -noreset -r \
        3>"$SCRATCH/display" 2>"$SCRATCH/xvfb.log" &
    driver_xvfb=$!
    poll_until 10 test -s "$SCRATCH/display" || fail "Xvfb did not start"
    DISPLAY=:$(cat "$SCRATCH/display")
    export DISPLAY
}

# driver_launch VIDEODRIVER DIR [ARG...]: starts travok -f $TRAVOK_FONT ARG...
# in DIR in the background, with SDL's video driver VIDEODRIVER.
driver_launch() {
    driver_video=$1
    driver_dir=$2
    shift 2
    if [ -s "$SCRATCH/pid" ] && [ ! -e "$SCRATCH/status" ]; then
        fail "travok is still running; quit or stop it first"
    fi
    rm -f "$SCRATCH/pid" "$SCRATCH/status"
    STATUS=""
    driver_seen=0
    driver_layer=0 # a new travok's keyboard starts in the lower case layer
    (
        cd "$driver_dir" || exit 1
        # shellcheck disable=SC2086
        SDL_VIDEODRIVER=$driver_video $DRIVER_RUN_AS "$TRAVOK_BUNDLE/travok" -f "$TRAVOK_FONT" "$@" \
            >"$TRAVOK_OUT" 2>"$TRAVOK_ERR" &
        echo $! >"$SCRATCH/pid"
        wait $!
        echo $? >"$SCRATCH/status.new"
        mv "$SCRATCH/status.new" "$SCRATCH/status"
    ) &
    poll_until 5 test -s "$SCRATCH/pid" || fail "travok did not start"
}

driver_find_window() {
    [ -e "$SCRATCH/status" ] && return 0
    driver_window=$(xdotool search --onlyvisible --name '^travok$' 2>/dev/null | head -n 1)
    [ -n "$driver_window" ]
}

# start_travok DIR [ARG...]: starts travok -f $TRAVOK_FONT ARG... with DIR as
# its working directory (its HomeDir, where it looks for graphics/), waits for
# its window and gives it the keyboard focus.
start_travok() {
    [ -n "$driver_xvfb" ] || start_display
    driver_launch x11 "$@"
    poll_until 10 driver_find_window || fail "no travok window"
    [ -e "$SCRATCH/status" ] && fail "travok ended at start with status $(cat "$SCRATCH/status")"
    timeout 5 xdotool windowfocus --sync "$driver_window" || fail "cannot focus the travok window"
    pause
}

# await_return: after a launch, waits until travok has started again in the
# same process (its "path: " line after the launch's) and gives its new
# window the focus.
await_return() {
    wait_for_line "sync disc"
    poll_until 30 driver_returned || fail "travok did not come back after the launch"
    driver_window=""
    poll_until 10 driver_find_window || fail "no travok window after the launch"
    [ -e "$SCRATCH/status" ] && fail "travok ended with status $(cat "$SCRATCH/status") instead of coming back"
    timeout 5 xdotool windowfocus --sync "$driver_window" || fail "cannot focus the travok window"
    pause
}

driver_returned() {
    [ -e "$SCRATCH/status" ] && return 0
    awk -v from="$driver_seen" 'NR > from && /^path: / { found = 1 } END { exit !found }' "$TRAVOK_OUT"
}

# return_popup_shown: the screen shows the border of the 240 x 160 "Launch"
# popup at its top left corner.
return_popup_shown() {
    screenshot "$SCRATCH/popup.png"
    border_at "$SCRATCH/popup.png" 40 40
}

# return_popup FILE: saves the 240 x 160 popup's part of the screen.
return_popup() {
    window_picture "$1" 240x160+40+40 || fail "cannot take a picture of the popup"
}

# run_travok DIR [ARG...]: runs travok -f $TRAVOK_FONT ARG... in DIR under SDL's
# dummy video driver until it ends (for starts that fail); sets STATUS.
run_travok() {
    driver_launch dummy "$@"
    wait_exit 10 || fail "travok did not end by itself"
}

# start_headless DIR [ARG...]: starts travok like run_travok but in the
# background, for starts that succeed; stop it with stop_travok.
start_headless() {
    driver_launch dummy "$@"
}

pause() {
    sleep "$DRIVER_HOLD"
}

# driver_polling: true while travok sleeps in the delay between two polls of
# its buttons, the only time a press can reach it: a long copy, or the flush
# that ends one, must be over first. Not while it runs, or waits to run: on
# a busy machine that may be the end of a command, whose wait for the buttons
# to be let go would take the press. True as well where the kernel does not
# say where a sleeping process sleeps, and once travok has ended.
driver_polling() {
    driver_stat=$(cat "/proc/$(cat "$SCRATCH/pid")/stat" 2>/dev/null) || return 0
    driver_state=${driver_stat##*) }
    case ${driver_state%% *} in
    S) ;;
    Z | X) return 0 ;;
    *) return 1 ;;
    esac
    driver_wchan=$(cat "/proc/$(cat "$SCRATCH/pid")/wchan" 2>/dev/null) || return 0
    case $driver_wchan in
    hrtimer_nanosleep | 0 | "") return 0 ;;
    *) return 1 ;;
    esac
}

# key_down BUTTON, key_up BUTTON: press or let go of a button, then pause.
# A press waits until travok polls the buttons.
key_down() {
    if [ -s "$SCRATCH/pid" ] && [ ! -e "$SCRATCH/status" ]; then
        poll_until 60 driver_polling || fail "travok does not poll its buttons"
    fi
    xdotool keydown "$(button_key "$1")" || fail "xdotool keydown $1"
    pause
}

key_up() {
    xdotool keyup "$(button_key "$1")" || fail "xdotool keyup $1"
    pause
}

# press BUTTON: one press, held long enough for several polls.
press() {
    key_down "$1"
    key_up "$1"
}

# press_with_select BUTTON: BUTTON pressed while Select is held.
press_with_select() {
    key_down Select
    press "$1"
    key_up Select
}

# roll_with_select BUTTON: like press_with_select, but Select is let go a
# moment before BUTTON, as fingers do.
roll_with_select() {
    key_down Select
    key_down "$1"
    key_up Select
    pause
    key_up "$1"
}

# hold BUTTON SECONDS: holds BUTTON down for SECONDS.
hold() {
    if [ -s "$SCRATCH/pid" ] && [ ! -e "$SCRATCH/status" ]; then
        poll_until 60 driver_polling || fail "travok does not poll its buttons"
    fi
    xdotool keydown "$(button_key "$1")" || fail "xdotool keydown $1"
    sleep "$2"
    key_up "$1"
}

# quit: Start pressed while Select is held, which ends the browser.
quit() {
    press_with_select Start
}

# wait_for_line TEXT [SECONDS]: waits until the program prints a line equal
# to TEXT after the line that the previous wait matched.
wait_for_line() {
    driver_text=$1
    poll_until "${2:-10}" driver_find_line ||
        fail "no line \"$driver_text\" after line $driver_seen of stdout"
}

driver_find_line() {
    driver_line=$(TEXT=$driver_text awk -v from="$driver_seen" \
        'NR > from && $0 == ENVIRON["TEXT"] { print NR; exit }' "$TRAVOK_OUT")
    [ -n "$driver_line" ] && driver_seen=$driver_line
}

# driver_index_of ENTRY DIR: the index of ENTRY in DIR's listing, or nothing.
driver_index_of() {
    list_entries "$2" | TEXT=$1 awk '$0 == ENVIRON["TEXT"] { print NR - 1; exit }'
}

# move_to ENTRY DIR [FROM]: in a pane listing DIR with the cursor on FROM
# (by default on the first row, as in a pane freshly entered), presses Down
# or Up until ENTRY (with its slash if a directory) is selected.
move_to() {
    driver_index=$(driver_index_of "$1" "$2")
    [ -n "$driver_index" ] || fail "no entry \"$1\" in $2"
    driver_at=0
    if [ -n "${3:-}" ]; then
        driver_at=$(driver_index_of "$3" "$2")
        [ -n "$driver_at" ] || fail "no entry \"$3\" in $2"
    fi
    while [ "$driver_index" -gt "$driver_at" ]; do
        press Down
        driver_index=$((driver_index - 1))
    done
    while [ "$driver_index" -lt "$driver_at" ]; do
        press Up
        driver_index=$((driver_index + 1))
    done
}

# enter NAME DIR [FROM]: in a pane listing DIR with the cursor on FROM (as
# move_to), selects directory NAME, presses A and waits for "chdir: DIR/NAME".
enter() {
    move_to "$1/" "$2" "${3:-}"
    press A
    wait_for_line "chdir: ${2%/}/$1"
}

# go_up DIR: in a pane showing DIR, presses B and waits for "chdir: PARENT";
# the cursor is then on DIR's own entry.
go_up() {
    press B
    wait_for_line "chdir: $(dirname "$1")"
}

# open_path FROM TO: takes the focused pane, freshly listing FROM, to TO by
# going up and entering directories. Both are absolute paths without links.
open_path() {
    driver_from=$1
    driver_on=""
    until is_under "$2" "$driver_from"; do
        go_up "$driver_from"
        driver_on=$(basename "$driver_from")/
        driver_from=$(dirname "$driver_from")
    done
    driver_rest=${2%/}/
    driver_rest=${driver_rest#"${driver_from%/}/"}
    while [ -n "$driver_rest" ]; do
        driver_name=${driver_rest%%/*}
        driver_rest=${driver_rest#*/}
        enter "$driver_name" "$driver_from" "$driver_on"
        driver_on=""
        driver_from=${driver_from%/}/$driver_name
    done
}

# is_under PATH DIR: PATH is DIR or lies below it.
is_under() {
    case "${1%/}/" in
    "${2%/}/"*) return 0 ;;
    *) return 1 ;;
    esac
}

# screenshot FILE: saves the travok window as an image (PNG for FILE.png).
screenshot() {
    window_picture "$1" || fail "cannot take a screenshot into $1"
}

# border_at FILE X Y: the screenshot has a popup's border colour (100, 100,
# 255, as the 16-bit screen keeps it) at (X, Y).
border_at() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" \
        info: | awk '{ exit !($1 >= 90 && $1 <= 104 && $2 >= 94 && $2 <= 104 && $3 >= 240) }'
}

# error_popup_shown: the screen shows the border of a 150 x 100 popup, the
# size of every "Error" message, at its top left corner.
error_popup_shown() {
    screenshot "$SCRATCH/popup.png"
    border_at "$SCRATCH/popup.png" 85 70
}

# window_picture FILE [WxH+X+Y]: saves what the screen shows of the travok
# window, or of the given part of it. It is cut from the root window: at 16
# bits SDL 2 (under sdl12-compat) gives its window a DirectColor visual, which
# "import -window" reads through the window's colour map, a step off in red
# and blue; the root shows the pixels as they are.
window_picture() {
    eval "$(xdotool getwindowgeometry --shell "$driver_window")" || return 1
    driver_part=${2:-${WIDTH}x${HEIGHT}+0+0}
    driver_px=${driver_part#*+}
    driver_py=${driver_px#*+}
    driver_px=${driver_px%%+*}
    import -window root -crop "${driver_part%%+*}+$((X + driver_px))+$((Y + driver_py))" +repage "$1"
}

# copy_ended ENTRY: ENTRY, the final name of what a copy or a move makes, is
# there, and a screenshot taken after that shows no popup border (100, 100,
# 255, as the 16-bit screen keeps it) at (41, 120), on the left border of the
# "Copying" popup: the copy has ended and the browser has drawn its panes
# again. The popup shows from the start of the first file until that redraw,
# and the final name comes after the last file, so the popup's absence counts
# only once ENTRY is there: before, it may just not be drawn yet, while the
# copy still writes its journal record. (A copy without a regular file in it
# draws no popup; there ENTRY is all there is to wait for.) A press while a
# copy runs is the copy's (B stops it), and after it travok waits for the
# buttons to be let go, so the next press waits for this.
copy_ended() {
    [ -e "$1" ] || [ -L "$1" ] || return 1
    screenshot "$SCRATCH/copy-ended.png"
    convert "$SCRATCH/copy-ended.png" -format "%[fx:int(255*p{41,120}.r)] %[fx:int(255*p{41,120}.g)] %[fx:int(255*p{41,120}.b)]" \
        info: | awk '{ exit ($1 >= 90 && $1 <= 104 && $2 >= 94 && $2 <= 104 && $3 >= 240) }'
}

# The point size travok runs with (its -s option), for the checks of its texts.
DRIVER_FONT_SIZE=${DRIVER_FONT_SIZE:-10}

# help_text_picture TEXT FILE: TEXT as the help bar draws it, in the small
# font, into the PNG FILE.
help_text_picture() {
    "$TRAVOK_PICTURE_TOOL" --text "$TRAVOK_FONT" $((DRIVER_FONT_SIZE - 2)) "$1" "$2" ||
        fail "cannot render \"$1\" with $TRAVOK_PICTURE_TOOL"
}

# help_bar_begins TEXT: the help bar's row begins with TEXT, which more text
# may follow (its last two columns, which the next character may touch, are
# not compared).
help_bar_begins() {
    help_text_picture "$1" "$SCRATCH/help-start.png"
    help_bar_shows "$1" $(($(identify -format %w "$SCRATCH/help-start.png") - 2))
}

# help_bar_shows TEXT [PIXELS]: the help bar's row begins with TEXT, or with
# its first PIXELS columns (for the start of a text whose end varies), up to
# the rounding of the 16-bit screen.
help_bar_shows() {
    help_text_picture "$1" "$SCRATCH/help-text.png"
    driver_w=${2:-$(identify -format %w "$SCRATCH/help-text.png")}
    driver_h=$(identify -format %h "$SCRATCH/help-text.png")
    convert "$SCRATCH/help-text.png" -crop "${driver_w}x${driver_h}+0+0" +repage \
        "$SCRATCH/help-want.png" || return 1
    window_picture "$SCRATCH/help-row.png" "${driver_w}x${driver_h}+2+230" 2>/dev/null &&
        compare -metric AE -fuzz 5% "$SCRATCH/help-row.png" "$SCRATCH/help-want.png" null: 2>/dev/null
}

# wait_exit [SECONDS]: waits for the program to end and sets STATUS; fails
# (returns 1) if it is still running after SECONDS.
wait_exit() {
    poll_until "${1:-10}" test -e "$SCRATCH/status" || return 1
    STATUS=$(cat "$SCRATCH/status")
}

# stop_travok: sends SIGTERM, which SDL turns into a quit event, and waits.
# The wait allows for the sync of the shutdown, which takes seconds while
# other programs write a lot to the same disc.
stop_travok() {
    kill "$(cat "$SCRATCH/pid")" || fail "travok is not running"
    wait_exit 15 || fail "travok did not end on SIGTERM"
}

# expect_stdout LINE...: the program's whole standard output is these lines.
# The value in "font height = N" belongs to the font and is left out.
expect_stdout() {
    printf '%s\n' "$@" >"$SCRATCH/expected"
    sed 's/^font height = [0-9][0-9]*$/font height = N/' "$TRAVOK_OUT" >"$SCRATCH/actual"
    diff -u "$SCRATCH/expected" "$SCRATCH/actual" >&2 || fail "unexpected stdout"
}

# expect_stderr LINE...: the program's whole standard error is these lines.
expect_stderr() {
    printf '%s\n' "$@" >"$SCRATCH/expected"
    diff -u "$SCRATCH/expected" "$TRAVOK_ERR" >&2 || fail "unexpected stderr"
}

# expect_no_stderr: the program wrote nothing on its standard error.
expect_no_stderr() {
    [ -s "$TRAVOK_ERR" ] && fail "unexpected stderr"
    return 0
}

# expect_status N: the program ended with exit status N.
expect_status() {
    [ "$STATUS" = "$1" ] || fail "exit status \"$STATUS\", expected $1"
}

# The chord keyboard of the text entry. Its layer lasts for the whole run of
# travok, so the driver follows it in driver_layer (0 lower case, 1 upper case,
# 2 digits, 3 punctuation; L toggles the weight 2, R the weight 1). The chords
# come from the key table itself: "keyboard_pictures --chords" prints one line
# "CODE LAYER DIRECTIONS BUTTON" for each code that a chord types.
TRAVOK_PICTURE_TOOL=${TRAVOK_PICTURE_TOOL:-$(dirname "$TRAVOK_BUNDLE")/keyboard_pictures}
driver_layer=0
driver_chords=$SCRATCH/chords

# The keyboard area of the text entry on the 320 x 240 window, and the
# background picture of each layer, which the area shows while no direction
# is held.
driver_keyboard_area=150x150+160+80
driver_layer_picture() {
    case $1 in
    0) echo keys_t.png ;;
    1) echo keys_c_t.png ;;
    2) echo nums_t.png ;;
    3) echo nums_c_t.png ;;
    esac
}

# keyboard_shows LAYER: the window's keyboard area is LAYER's background, up
# to the rounding of travok's 16-bit screen.
keyboard_shows() {
    window_picture "$SCRATCH/area.png" "$driver_keyboard_area" 2>/dev/null &&
        compare -metric AE -fuzz 3% "$SCRATCH/area.png" \
            "$TRAVOK_BUNDLE/graphics/$(driver_layer_picture "$1")" null: 2>/dev/null
}

# wait_for_keyboard [SECONDS]: waits until the text entry shows the keyboard
# in the layer the driver expects, with no cell highlighted. A chord begun
# before the dialog's first frame may be lost, so typing waits for this.
wait_for_keyboard() {
    poll_until "${1:-10}" keyboard_shows "$driver_layer" ||
        fail "the text entry does not show the keyboard in layer $driver_layer"
}

# to_layer N: presses L and R as needed to bring the keyboard to layer N,
# and waits until it shows that layer.
to_layer() {
    [ "$1" -eq "$driver_layer" ] && return 0
    [ $(($1 / 2)) -ne $((driver_layer / 2)) ] && press L
    [ $(($1 % 2)) -ne $((driver_layer % 2)) ] && press R
    driver_layer=$1
    wait_for_keyboard
}

# chord_of CODE: the line of the chord that types CODE, in the current layer
# if it has one there, else in the first layer after it that has.
chord_of() {
    [ -s "$driver_chords" ] || "$TRAVOK_PICTURE_TOOL" --chords >"$driver_chords" ||
        fail "cannot list the chords with $TRAVOK_PICTURE_TOOL"
    awk -v code="$1" -v from="$driver_layer" '
        $1 == code { k = ($2 - from + 4) % 4; if (!(k in found)) found[k] = $0 }
        END { for (k = 0; k < 4; k++) if (k in found) { print found[k]; exit } }' "$driver_chords"
}

# type_code CODE: types the character or control code CODE (8 backspace, 12
# clear, 13 enter) with its chord: the layer switched first where needed,
# then the directions held, the face button pressed, and the directions let go.
type_code() {
    driver_chord=$(chord_of "$1")
    [ -n "$driver_chord" ] || fail "no chord types code $1"
    # shellcheck disable=SC2086
    set -- $driver_chord
    to_layer "$2"
    driver_held=$(echo "$3" | tr + ' ')
    [ "$driver_held" = - ] && driver_held=""
    for d in $driver_held; do key_down "$d"; done
    press "$4"
    for d in $driver_held; do key_up "$d"; done
}

# type_text TEXT: types each character of TEXT (printable ASCII) with its chord.
type_text() {
    driver_text_left=$1
    while [ -n "$driver_text_left" ]; do
        driver_text_rest=${driver_text_left#?}
        type_code "$(printf "%d" "'${driver_text_left%"$driver_text_rest"}")"
        driver_text_left=$driver_text_rest
    done
}
