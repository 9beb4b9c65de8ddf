#!/bin/sh
# A bad option, even after valid ones, prints the usage text on the standard
# error stream and ends with status 1 before the display is opened.
. "$TRAVOK_SOURCE/tools/driver.sh"

# bad_options "ARG..." LINE...: travok -f $TRAVOK_FONT ARG... prints LINEs after
# its "font file:" line on stdout, then ends with the usage text.
bad_options() {
    # shellcheck disable=SC2086
    run_travok "$SCRATCH" $1
    shift
    expect_status 1
    expect_stdout "font file: $TRAVOK_FONT" "$@"
    # Before the usage text getopt may say what was wrong in its own words.
    tail -n 3 "$TRAVOK_ERR" >"$SCRATCH/usage"
    printf '%s\n' "Usage: travok [option]" " -s #         : font size" \
        " -f fontfile  : font file" | diff -u - "$SCRATCH/usage" >&2 ||
        fail "no usage text after the options \"$*\""
}

bad_options "-s 9 -q" "font size: 9"
bad_options "-s 9 -s" "font size: 9"
bad_options "-f"
