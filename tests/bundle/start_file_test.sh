#!/bin/sh
# Usage: start_file_test.sh START_FILE
# Runs the start file travok.dge from other directories, in folders whose
# loader and program are scripts that print how they were started: in a
# bundle it must start the program through lib/'s loader with the folder's
# lib/ as an absolute library path (relative where a colon would split it),
# from its own folder, with every option as given; without lib/ it must
# start the program directly the same way.
set -u
start=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/start-file-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failed=0

# stand_in FILE: a script that prints its folder, its name and each argument.
stand_in() {
    cat >"$1" <<'SCRIPT'
#!/bin/sh
echo "in $(pwd)"
echo "run $0"
for argument in "$@"; do echo "argument $argument"; done
echo "nomouse ${SDL_NOMOUSE:-}"
SCRIPT
    chmod 755 "$1"
}

# check FOLDER LOADER EXPECTED_LIBRARIES [inside]: runs FOLDER/travok.dge
# with two options, one with a blank, from the scratch folder; with inside,
# from FOLDER itself by its bare name, so that $0 holds no folder.
check() {
    folder=$1
    loader=$2
    libraries=$3
    inside=${4:-}
    mkdir -p "$folder"
    cp "$start" "$folder/travok.dge"
    stand_in "$folder/travok"
    if [ -n "$loader" ]; then
        mkdir -p "$folder/lib"
        stand_in "$folder/lib/$loader"
        expected="in $folder
run ./lib/$loader
argument --library-path
argument $libraries
argument ./travok
argument -f
argument my font.ttf
nomouse 1"
    else
        expected="in $folder
run ./travok
argument -f
argument my font.ttf
nomouse 1"
    fi
    if [ -n "$inside" ]; then
        actual=$(cd "$folder" && env -u SDL_NOMOUSE sh travok.dge -f "my font.ttf")
    else
        actual=$(cd "$scratch" && env -u SDL_NOMOUSE sh "$folder/travok.dge" -f "my font.ttf")
    fi
    if [ "$actual" != "$expected" ]; then
        echo "FAIL: $folder with loader '$loader':" >&2
        echo "expected:" >&2
        echo "$expected" >&2
        echo "got:" >&2
        echo "$actual" >&2
        failed=1
    fi
}

check "$scratch/mipsel" ld.so.1 "$scratch/mipsel/lib"
check "$scratch/armhf bundle" ld-linux-armhf.so.3 "$scratch/armhf bundle/lib"
check "$scratch/odd:name" ld.so.1 ./lib
check "$scratch/started inside" ld.so.1 "$scratch/started inside/lib" inside
check "$scratch/alone" "" ""
exit $failed
