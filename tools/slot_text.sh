#!/bin/sh
# Usage: slot_text.sh FILE
# Prints the contents travok wrote last to FILE, a slot file as its journal
# is: the whole slot with the highest number, each slot checked as travok
# checks it (its first line "travok slot NUMBER LENGTH", its end line
# "travok end NUMBER LENGTH CHECKSUM", the checksum cksum's of the first line
# and the contents). Slots start at 0 and at every power of two from 4096
# below the file's size. Exits 1 where no slot is whole.
set -eu
set -f
file=$1
size=$(wc -c <"$file")
best=""
number=-1
at=0
while [ "$at" -lt "$size" ]; do
  first=$(tail -c +$((at + 1)) "$file" | head -c 64 | head -n 1 | tr -d '\000')
  # shellcheck disable=SC2086
  set -- $first
  if [ $# -eq 4 ] && [ "$first" = "travok slot $3 $4" ]; then
    case "$3$4" in
    *[!0-9]*) ;;
    *)
      lines=$((${#first} + 1))
      sum=$(tail -c +$((at + 1)) "$file" | head -c $((lines + $4)) | cksum)
      end=$(tail -c +$((at + lines + $4 + 1)) "$file" | head -c 96 | head -n 1)
      if [ "$end" = "travok end $3 $4 ${sum%% *}" ] && [ "$3" -gt "$number" ]; then
        number=$3
        best=$((at + lines))
        length=$4
      fi
      ;;
    esac
  fi
  if [ "$at" -eq 0 ]; then at=4096; else at=$((at * 2)); fi
done
[ -n "$best" ] || exit 1
tail -c +$((best + 1)) "$file" | head -c "$length"
