#!/bin/sh
# Usage: check_update.sh [-r] [-j FOLDER] CARD EXPECTED PREVIOUS NAME
# Checks the card image CARD after a power cut during an update of the
# folder NAME, without mounting it (fsck.vfat -n and mtools): the card held
# PREVIOUS/NAME before, the update copies EXPECTED/NAME onto it. Every file
# of PREVIOUS must be there, whole, as in PREVIOUS or as in EXPECTED (an
# update never deletes, and a replaced name holds the old file or the new
# one, never neither and never a mix; on FAT the name may be missing while
# the old file is aside, or the new one complete beside it, for the next
# start to finish or undo); every file only in EXPECTED is absent
# or whole; fsck complains of nothing below NAME; and nothing else is there
# but working entries, each named in the journal in travok's folder FOLDER
# in the card's root.
#   -r  after a second boot's recovery and update: every file as in
#       EXPECTED (those only in PREVIOUS as there), no working entry, no
#       journal record
# Prints a line of counts and one for each fault; exits 1 on a fault.
set -u
recovered=""
journal=travok
while getopts rj: option; do
  case $option in
    r) recovered=1 ;;
    j) journal=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
card=$1
expected=$2
previous=$3
name=$4
export MTOOLS_SKIP_CHECK=1

work=$(mktemp -d "${TMPDIR:-/tmp}/vm-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
faults=0
fault() {
  echo "check: FAULT: $*"
  faults=$((faults + 1))
}

fsck.vfat -n "$card" >"$work/fsck" 2>&1
# fsck names a folder with its short name, in capitals. What it finds in a
# working entry (a new folder cut off before its flush) is the next start's
# to remove, and the second boot shows that it can.
grep -i -e "^/$name/" -e "^/$name\$" "$work/fsck" | grep -v -e '/\.[^/]*\.partial-' >"$work/complaints"
if [ -s "$work/complaints" ]; then
  fault "fsck: $(head -n 2 "$work/complaints" | tr '\n' ' ')"
fi
mkdir "$work/card"
if ! mcopy -s -n -i "$card" "::/$name" "$work/card/" 2>"$work/mcopy"; then
  fault "$name: mtools cannot read it: $(head -n 1 "$work/mcopy")"
fi
# The journal is a slot file; the reader of slot_text.sh takes what
# travok would (nothing where no slot is whole).
: >"$work/journal.slots"
mcopy -n -i "$card" "::/$journal/travok.journal" "$work/journal.slots" 2>/dev/null
sh "$(dirname "$0")/../slot_text.sh" "$work/journal.slots" >"$work/journal" ||
  : >"$work/journal"
records=$(grep -c -v -e '^travok journal' "$work/journal")

hex() {
  printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'
}

old=0
new=0
absent=0
aside=0
for file in $(cd "$previous/$name" && find . -type f | sed 's|^\./||' | tr ' ' '\001'); do
  file=$(echo "$file" | tr '\001' ' ')
  there="$work/card/$name/$file"
  folder=$(dirname "$there")
  base=$(basename "$file")
  if [ ! -f "$there" ]; then
    # On FAT a replacement moves the old file aside before the new one takes
    # its name: the name may be missing while one of them is beside it, for
    # the next start to finish or undo.
    if [ -z "$recovered" ] && ls -A "$folder" 2>/dev/null |
      grep -q -e "^\.$base\.aside-" -e "^\.$base\.partial-"; then
      aside=$((aside + 1))
    else
      fault "$file: gone"
    fi
  elif cmp -s "$there" "$previous/$name/$file"; then
    old=$((old + 1))
    [ -n "$recovered" ] && [ -f "$expected/$name/$file" ] &&
      ! cmp -s "$there" "$expected/$name/$file" && fault "$file: still old after the recovery"
  elif [ -f "$expected/$name/$file" ] && cmp -s "$there" "$expected/$name/$file"; then
    new=$((new + 1))
  else
    fault "$file: neither old nor new, $(wc -c <"$there") bytes"
  fi
done
for file in $(cd "$expected/$name" && find . -type f | sed 's|^\./||' | tr ' ' '\001'); do
  file=$(echo "$file" | tr '\001' ' ')
  [ -f "$previous/$name/$file" ] && continue
  there="$work/card/$name/$file"
  if [ ! -f "$there" ]; then
    absent=$((absent + 1))
    [ -n "$recovered" ] && fault "$file: absent after the recovery"
  elif cmp -s "$there" "$expected/$name/$file"; then
    new=$((new + 1))
  else
    fault "$file: new, but not whole: $(wc -c <"$there") bytes"
  fi
done
# Anything else is a working entry (a new file, a new folder with what is
# in it, or an old file moved aside), named in the journal.
working=0
(cd "$work/card/$name" && find . -name '.*' ! -name . -prune | sed 's|^\./||') >"$work/extra"
while IFS= read -r entry; do
  base=${entry##*/}
  folder=/mnt/$name
  case $entry in */*) folder="$folder/${entry%/*}" ;; esac
  working=$((working + 1))
  grep " $(hex "$folder") " "$work/journal" | grep -q -e " $(hex "$base")\$" -e " $(hex "$base") " ||
    fault "the working entry \"$entry\" is not in the journal"
done <"$work/extra"
(cd "$work/card/$name" && find . -name '.*' ! -name . -prune -o -type f -print | sed 's|^\./||') |
  while IFS= read -r file; do
    [ -f "$previous/$name/$file" ] || [ -f "$expected/$name/$file" ] || echo "$file"
  done >"$work/stray"
[ -s "$work/stray" ] && fault "stray entries: $(tr '\n' ' ' <"$work/stray")"
echo "check: $name: $old old, $new new, $absent absent, $aside aside, $working working entries, $records records"
if [ -n "$recovered" ]; then
  [ "$working" -eq 0 ] || fault "a working entry is left after the recovery"
  [ "$records" -eq 0 ] || fault "the journal still holds $records records"
fi
[ $faults -eq 0 ]
