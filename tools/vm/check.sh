#!/bin/sh
# Usage: check.sh [-r] [-m SOURCE] [-j FOLDER] CARD EXPECTED NAME...
# Checks the card image CARD after a power cut, without mounting it (with
# fsck.vfat -n and mtools): each NAME, a file or a folder copied there from
# the folder EXPECTED, must be absent or complete under its name, every file
# byte for byte as in EXPECTED, none of them empty where its source is not,
# and none of them with a cluster chain fsck complains of. A working entry
# of a NAME (".NAME.partial", or ".NAME.partial-" and its token) may be
# left, and nothing else may be there.
#   -r         after a second boot's recovery: every NAME complete, no
#              working entry left
#   -m SOURCE  the entries were moved from the image SOURCE: a NAME absent
#              on the card must still be whole there
#   -j FOLDER  travok's own folder in the card's root, which holds the
#              journal of working entries: every working entry left must be
#              named there (its record is on the card before the entry is
#              made), and after the recovery the journal must hold none
# Prints one line for each NAME and one for each fault; exits 1 on a fault.
# fsck.vfat -n ends with status 1 after any cut, as the driver marks the
# volume dirty when it mounts it: only its messages are read.
set -u
recovered=""
moved_from=""
journal=""
while getopts rm:j: option; do
  case $option in
    r) recovered=1 ;;
    m) moved_from=$OPTARG ;;
    j) journal=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
card=$1
expected=$2
shift 2
export MTOOLS_SKIP_CHECK=1

work=$(mktemp -d "${TMPDIR:-/tmp}/vm-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
faults=0
fault() {
  echo "check: FAULT: $*"
  faults=$((faults + 1))
}

fsck.vfat -n "$card" >"$work/fsck" 2>&1
# The names in the card's root, folders without their slash.
mdir -b -a -i "$card" ::/ 2>/dev/null | sed 's|^::/||; s|/$||' >"$work/names"

# Whether the image holds NAME whole, as in EXPECTED: copies it out into
# FOLDER and compares, saying what differs.
whole() {
  image=$1
  name=$2
  folder=$3
  mkdir -p "$folder"
  if ! mcopy -s -n -i "$image" "::/$name" "$folder/" 2>"$work/mcopy"; then
    fault "$name: mtools cannot read it: $(head -n 1 "$work/mcopy")"
    return 1
  fi
  if ! diff -r "$expected/$name" "$folder/$name" >"$work/diff" 2>&1; then
    fault "$name: not as its source: $(head -n 3 "$work/diff" | tr '\n' ' ')"
    find "$folder/$name" -type f -size 0 | while IFS= read -r empty; do
      [ -s "$expected/${empty#"$folder/"}" ] && echo "check: FAULT: ${empty#"$folder/"}: 0 bytes"
    done
    return 1
  fi
  return 0
}

for name in "$@"; do
  working=$(grep -c -F -x -e ".$name.partial" "$work/names")
  tokens=$(grep -c "^\.$(printf '%s' "$name" | sed 's/[].[*^$\\]/\\&/g')\.partial-[0-9a-f]\{16\}$" \
    "$work/names")
  working=$((working + tokens))
  if grep -q -F -x -e "$name" "$work/names"; then
    state=complete
    whole "$card" "$name" "$work/card" || state=damaged
    # fsck names the path of each entry it would repair.
    if grep -e "^/$name/" -e "^/$name\$" "$work/fsck" >"$work/complaints"; then
      fault "$name: fsck: $(grep -A 1 -e "^/$name/" -e "^/$name\$" "$work/fsck" | head -n 4 |
        tr '\n' ' ')"
      state=damaged
    fi
  else
    state=absent
    if [ -n "$moved_from" ] && ! whole "$moved_from" "$name" "$work/source"; then
      fault "$name: neither on the card nor whole in the source"
    fi
  fi
  echo "check: $name $state, $working working entries"
  if [ -n "$recovered" ]; then
    [ $state = complete ] || fault "$name: not complete after the recovery"
    [ "$working" -eq 0 ] || fault "$name: a working entry is left after the recovery"
  fi
  [ "$working" -le 1 ] || fault "$name: $working working entries"
done

# Nothing but the names and their working entries.
while IFS= read -r entry; do
  known=""
  for name in "$@"; do
    case $entry in "$name" | ".$name.partial" | ".$name.partial-"*) known=1 ;; esac
  done
  [ -n "$known" ] || [ "$entry" = "$journal" ] || fault "a stray entry \"$entry\""
done <"$work/names"

# The journal names the directory and the entry in hex.
hex() {
  printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'
}
if [ -n "$journal" ]; then
  # The journal is a slot file; the reader of slot_text.sh takes what
  # travok would (nothing where no slot is whole).
  : >"$work/journal.slots"
  mcopy -n -i "$card" "::/$journal/travok.journal" "$work/journal.slots" 2>/dev/null
  sh "$(dirname "$0")/../slot_text.sh" "$work/journal.slots" >"$work/journal" ||
    : >"$work/journal"
  records=$(grep -c -v -e '^travok journal' "$work/journal")
  echo "check: the journal holds $records records"
  [ -z "$recovered" ] || [ "$records" -eq 0 ] || fault "the journal still holds $records records"
  grep -e '^\.' "$work/names" | while IFS= read -r entry; do
    grep -q " $(hex /mnt) $(hex "$entry")\$" "$work/journal" ||
      echo "check: FAULT: the working entry \"$entry\" is not in the journal"
  done >"$work/unrecorded"
  cat "$work/unrecorded"
  [ -s "$work/unrecorded" ] && faults=$((faults + 1))
fi
[ $faults -eq 0 ]
