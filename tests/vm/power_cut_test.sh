#!/bin/sh
# Usage: power_cut_test.sh quick|slow|atomic|aside|first-write
#        power_cut_test.sh one SCENARIO TRIGGER DELAY [-o]
# Cuts the power of the virtual handheld (tools/vm/) while travok's engine
# copies onto its FAT32 card, and checks the card after each cut without
# mounting it: every final name absent, or complete and equal to its source,
# no final name empty or with a broken cluster chain, at most its working
# entry beside it, and that named in the journal on the card; then, where
# anything is left to do, a second boot removes what the journal names, as
# travok's start does, and copies again what is absent, which must succeed
# and leave everything complete, no working entry and no record.
#
# quick (make test): a file, a tree, a batch (whose three entries are
# published as one group) and an update of a backup (every file of it
# replaced, a few added: every replaced name must hold its old file or its
# new one, whole, or be missing with one of them beside it for the next
# start), cut right after each step of the publish and of the journal's
# writes, and at random moments of the copy. atomic and aside: trials on a
# slow card, cut inside the flushes of the update's renames: the update with
# the engine told the card's rename over a name is atomic, to see what vfat
# makes of that rename, and the update as it is, through aside. first-write:
# a trial, cut every 2 ms of a copy's start, inside the journal's first
# write, which makes its file. slow (make test-slow): 200
# random cuts over a file, a tree, a batch, a move from a second image and a
# tree of 500 files, cuts at each step of the batch and the move, cuts 30 to
# 65 s after the copy said it was done, and the proof that the cuts see what
# they are for: with the flush after the rename left out (the guest's -o),
# the card must show the final name with 0 bytes.
#
# The random moments come from a seed, printed first (TRAVOK_VM_SEED sets
# it); each cut prints the command that runs it again alone ("one").
# TRAVOK_VM is the machine's folder in the mipsel build, TRAVOK_VM_GUEST the
# guest's copy program; TRAVOK_VM_JOBS machines run at a time (default: one
# for each core).
set -u
here=$(cd "$(dirname "$0")" && pwd)
tools=$(cd "$here/../../tools/vm" && pwd)
vm=$TRAVOK_VM
mode=$1
# Each set works in a folder of its own; a cycle is given its set's.
[ "$mode" = cycle ] || work="$vm/work-$mode"
# The trials' card takes its writes slowly.
case $mode in atomic | aside) export iops=${TRAVOK_VM_IOPS:-40} ;; esac
export here tools vm work

mib=1048576

# A file of SIZE bytes whose every line of 64 bytes names the file and its
# place, so that a cluster in the wrong place never passes for the right one.
pattern() {
  awk -v name="$(basename "$1")" -v size="$2" 'BEGIN {
    for (i = 0; i * 64 < size; i++) {
      line = sprintf("%-30.30s %31d\n", name, i)
      if ((i + 1) * 64 > size)
        line = substr(line, 1, size - i * 64)
      printf "%s", line
    }
  }' >"$1"
}

# A tree under FOLDER of COUNT files in folders of PER files each, of sizes
# between 1 and 1 + SPREAD KiB.
tree() {
  folder=$1
  count=$2
  per=$3
  spread=$4
  i=0
  while [ $i -lt "$count" ]; do
    sub="$folder/part $((i / per))"
    mkdir -p "$sub"
    pattern "$sub/file $i.bin" $((1024 + (i * 7919 % (spread + 1)) * 1024 + i))
    i=$((i + 1))
  done
}

# The names each scenario copies or moves, and its operation.
names_of() {
  case $1 in
    file) echo "photo.bin" ;;
    tree) echo "album" ;;
    batch) echo "song.ogg album notes.txt" ;;
    move) echo "album" ;;
    tree500) echo "library" ;;
    update | update-atomic) echo "backup" ;;
  esac
}
operation_of() {
  case $1 in
    move) echo move ;;
    update | update-atomic) echo update ;;
    *) echo copy ;;
  esac
}
# The guest's flags a scenario always has: update-atomic has the engine take
# the card for a file system whose rename over a name is atomic, to see what
# vfat makes of that rename.
flags_of() {
  case $1 in
    update-atomic) echo "-a" ;;
  esac
}

# The sources of every scenario on the host, each also as a FAT image for
# the guest's /src, and the empty card: FAT32 of 256 MiB with clusters of
# 2 KiB (4 KiB would give too few clusters for FAT32 at this size).
fixtures() {
  rm -rf "$work"
  mkdir -p "$work"
  for scenario in file tree batch move tree500; do
    mkdir -p "$work/$scenario"
  done
  pattern "$work/file/photo.bin" $((8 * mib))
  tree "$work/tree/album" 24 6 200
  pattern "$work/batch/song.ogg" $((2 * mib + 5))
  tree "$work/batch/album" 12 4 100
  pattern "$work/batch/notes.txt" 3000
  tree "$work/move/album" 24 6 200
  tree "$work/tree500/library" 500 50 12
  # An update of a backup made earlier: every file of it older and changed
  # in the source (the first half with new sizes, the rest with the same
  # size), a few files new, one only in the backup.
  mkdir -p "$work/update/backup" "$work/update-previous/backup"
  tree "$work/update-previous/backup" 8 4 20
  tree "$work/update/backup" 10 4 20
  (cd "$work/update-previous/backup" && find . -type f) | while IFS= read -r f; do
    i=${f##*file }
    i=${i%.bin}
    if [ $((i % 2)) -eq 0 ]; then
      pattern "$work/update-previous/backup/$f" $((2048 + i * 100))
    else
      sed 's/^\(.\)/x/' "$work/update/backup/$f" >"$work/update-previous/backup/$f"
    fi
    touch -d '2020-01-01 00:00:00' "$work/update-previous/backup/$f"
  done
  pattern "$work/update-previous/backup/part 0/only in the backup.txt" 3000
  touch -d '2024-01-01 00:00:00' "$work/update-previous/backup/part 0/only in the backup.txt"
  cp -Rp "$work/update" "$work/update-atomic"
  cp -Rp "$work/update-previous" "$work/update-atomic-previous"
  export MTOOLS_SKIP_CHECK=1
  for scenario in file tree batch move tree500 update update-atomic; do
    truncate -s 64M "$work/$scenario.img"
    mkfs.vfat -F 32 -s 1 -n SOURCE "$work/$scenario.img" >/dev/null
    for name in $(names_of $scenario); do
      mcopy -s -i "$work/$scenario.img" "$work/$scenario/$name" ::/
    done
  done
  truncate -s 256M "$work/card.img"
  mkfs.vfat -F 32 -s 4 -n CARD "$work/card.img" >/dev/null
  # travok's own folder, where its journal lives, is on the card from its
  # installation on, long before any copy.
  mmd -i "$work/card.img" ::/travok
  for scenario in update update-atomic; do
    cp --sparse=always "$work/card.img" "$work/$scenario.card"
    keep_times "$work/$scenario.card" "$work/$scenario-previous" backup
  done
}

# Copies the folder NAME of FOLDER into the root of the image IMAGE with the
# modification times of its files (mcopy keeps them only file by file).
keep_times() {
  (cd "$2" && find "$3" -type d) | while IFS= read -r d; do
    mmd -i "$1" "::/$d"
  done
  (cd "$2" && find "$3" -type f) | while IFS= read -r f; do
    mcopy -m -i "$1" "$2/$f" "::/$f"
  done
}

# The card a scenario starts on: empty, or with its earlier backup.
card_of() {
  if [ -f "$work/$1.card" ]; then echo "$work/$1.card"; else echo "$work/card.img"; fi
}

# One boot of a cycle ID of SCENARIO on its card (and, for a move, its
# source image), the guest given FLAGS and NAMES: cut TRIGGER DELAY s after
# the line, or without them unmounted when the guest is done.
boot() {
  id=$1
  scenario=$2
  flags=$3
  names=$4
  if [ $# -gt 4 ]; then
    set -- -c "$5" -d "$6"
  else
    set -- -u
  fi
  source="$work/$scenario.img"
  if [ "$(operation_of "$scenario")" = move ]; then
    source="$work/$id.source"
    set -- "$@" -w
  fi
  # shellcheck disable=SC2086
  # shellcheck disable=SC2086
  sh "$tools/run.sh" -t 240 ${iops:+-i $iops} "$@" -s "$source" "$vm" "$work/$id.card" \
    guest $flags $(flags_of "$scenario") -j /mnt/travok "$(operation_of "$scenario")" /mnt /src $names
}

# check.sh on a cycle's card, for its scenario.
check() {
  id=$1
  scenario=$2
  shift 2
  if [ "$(operation_of "$scenario")" = update ]; then
    sh "$tools/check_update.sh" "$@" -j travok "$work/$id.card" "$work/$scenario" \
      "$work/$scenario-previous" backup
    return
  fi
  moved=""
  [ "$(operation_of "$scenario")" = move ] && moved="-m $work/$id.source"
  # shellcheck disable=SC2086,SC2046
  sh "$tools/check.sh" "$@" $moved -j travok "$work/$id.card" "$work/$scenario" $(names_of "$scenario")
}

# One cut: the card after it, and the recovery. Writes ID.result, one line
# beginning "ok", "FAULT", or, for the old order, "caught" or "MISSED".
cycle() {
  id=$1
  scenario=$2
  trigger=$3
  delay=$4
  flags=${5:-}
  log="$work/$id.log"
  replay="sh tests/vm/power_cut_test.sh one $scenario '$trigger' $delay $flags"
  cp --sparse=always "$(card_of "$scenario")" "$work/$id.card"
  [ "$(operation_of "$scenario")" = move ] &&
    cp --sparse=always "$work/$scenario.img" "$work/$id.source"
  if ! boot "$id" "$scenario" "$flags" "$(names_of "$scenario")" "$trigger" "$delay" \
    >"$log" 2>&1; then
    echo "FAULT $id: the cut did not come ($replay): $(tail -n 3 "$log" | tr '\n' ' ')" \
      >"$work/$id.result"
    return
  fi
  ready=$(sed -n 's/^ *\([0-9.]*\) vm: ready.*/\1/p' "$log")
  last=$(grep -e 'guest: ' "$log" | tail -n 1 | sed 's/^ *[0-9.]* guest: //; s/ t=.*//')
  check "$id" "$scenario" >"$work/$id.check" 2>&1
  checked=$?
  states=$(sed -n 's/^check: \([^ ]*\) \([a-z]*\), 0 working.*/\1 \2/p; s/^check: \([^ ]*\) \([a-z]*\), \([0-9]*\) working.*/\1 \2 (\3 working)/p; s/^check: \([^ ]*\): \(.*\)/\1: \2/p' \
    "$work/$id.check" | tr '\n' ' ')
  states="$states$(sed -n 's/^check: the journal holds \([0-9]*\) records/(journal: \1)/p' "$work/$id.check")"
  what="$scenario, ${delay} s after \"$trigger\" (last: $last; ready at $ready s): $states"
  if [ "${flags#*-o}" != "$flags" ]; then
    if grep -q ': 0 bytes' "$work/$id.check"; then
      echo "caught $id: $what" >"$work/$id.result"
    else
      echo "MISSED $id: $what: no 0-byte final name ($replay)" >"$work/$id.result"
    fi
    return
  fi
  if [ $checked -ne 0 ]; then
    echo "FAULT $id: $what ($replay)" >"$work/$id.result"
    grep FAULT "$work/$id.check" >>"$work/$id.result"
    return
  fi
  absent=$(sed -n 's/^check: \([^ ]*\) absent,.*/\1/p' "$work/$id.check" | tr '\n' ' ')
  # An update is run again whatever the cut left: it finishes the job.
  [ "$(operation_of "$scenario")" = update ] && absent=$(names_of "$scenario")
  # The second boot: travok's start removes what the journal names, and
  # what is absent is copied again.
  if [ -n "$absent" ] || grep -q ' [1-9][0-9]* working' "$work/$id.check" ||
    ! grep -q 'the journal holds 0 records' "$work/$id.check"; then
    if ! boot "$id" "$scenario" "" "$absent" >"$work/$id.again" 2>&1 ||
      ! grep -q 'guest: end 0' "$work/$id.again"; then
      echo "FAULT $id: $what: the second copy failed ($replay)" >"$work/$id.result"
      grep 'guest: \(failed\|end\)' "$work/$id.again" >>"$work/$id.result"
      return
    fi
    if ! check "$id" "$scenario" -r >"$work/$id.recheck" 2>&1; then
      echo "FAULT $id: $what: after the second copy ($replay)" >"$work/$id.result"
      grep FAULT "$work/$id.recheck" >>"$work/$id.result"
      return
    fi
    what="$what; second boot: ${absent:-nothing} copied again"
  fi
  echo "ok $id: $what" >"$work/$id.result"
  rm -f "$work/$id.card" "$work/$id.source"
}

# A run without a cut: it must copy everything, and it gives the steps of
# the publish and how long the copy takes in the guest.
dry_run() {
  scenario=$1
  id="dry-$scenario"
  cp --sparse=always "$(card_of "$scenario")" "$work/$id.card"
  [ "$(operation_of "$scenario")" = move ] &&
    cp --sparse=always "$work/$scenario.img" "$work/$id.source"
  if ! boot "$id" "$scenario" "" "$(names_of "$scenario")" >"$work/$id.log" 2>&1 ||
    ! grep -q 'guest: end 0' "$work/$id.log" ||
    ! check "$id" "$scenario" -r >"$work/$id.check" 2>&1; then
    echo "vm: FAULT: $scenario cannot be copied without a cut:"
    cat "$work/$id.log" "$work/$id.check"
    return 1
  fi
  sed -n 's/^ *\([0-9.]*\) vm: ready.*/\1/p' "$work/$id.log" >"$work/$id.ready"
  sed -n 's/.*guest: end 0 t=\([0-9.]*\).*/\1/p' "$work/$id.log" >"$work/$id.took"
  sed -n 's/.*\(guest: step [0-9]* \).*/\1/p' "$work/$id.log" >"$work/$id.steps"
  echo "vm: $scenario without a cut: $(wc -l <"$work/$id.steps") steps in $(cat "$work/$id.took") s," \
    "the card mounted $(cat "$work/$id.ready") s after qemu started"
  rm -f "$work/$id.card" "$work/$id.source"
}

# Lines "ID|SCENARIO|TRIGGER|DELAY|FLAGS" for the cuts of a scenario: COUNT
# at random moments of its copy (drawn from the seed), and one right after
# each step line of the publish and after its end when STEPS is "steps"
# (the guest waits a moment after each step line, so that the cut comes
# before the next step).
plan() {
  scenario=$1
  count=$2
  steps=$3
  took=$(cat "$work/dry-$scenario.took")
  if [ "$steps" = steps ]; then
    n=0
    while IFS= read -r step; do
      n=$((n + 1))
      echo "$scenario-step$n|$scenario|$step|0|-p 300"
    done <"$work/dry-$scenario.steps"
    echo "$scenario-end|$scenario|guest: end 0|0|"
  fi
  [ "$count" -gt 0 ] || return 0
  awk -v seed="$seed$scenario" -v count="$count" -v took="$took" -v scenario="$scenario" 'BEGIN {
    for (i = 0; i < length(seed); i++) s = (s * 31 + index("0123456789abcdefghijklmnopqrstuvwxyz-", substr(seed, i + 1, 1))) % 2147483647
    srand(s)
    for (i = 1; i <= count; i++)
      printf "%s-random%d|%s|guest: start|%.3f|\n", scenario, i, scenario, rand() * took * 1.2
  }'
}

run_plan() {
  echo "vm: $(wc -l <"$work/plan") cuts, $jobs at a time"
  tr '\n' '\0' <"$work/plan" | xargs -0 -P "$jobs" -n 1 sh "$here/power_cut_test.sh" cycle
  faults=0
  while IFS='|' read -r id rest; do
    result=$(cat "$work/$id.result" 2>/dev/null || echo "FAULT $id: no result")
    echo "$result"
    case $result in ok* | caught*) ;; *) faults=$((faults + 1)) ;; esac
  done <"$work/plan"
  echo "vm: $(wc -l <"$work/plan") cuts, $faults faults"
  [ $faults -eq 0 ]
}

case $mode in
  cycle)
    IFS='|' read -r id scenario trigger delay flags <<EOS
$2
EOS
    cycle "$id" "$scenario" "$trigger" "$delay" "$flags"
    exit 0
    ;;
esac

started=$(date +%s)
sh "$tools/machine.sh" "$vm" "$TRAVOK_VM_GUEST" || exit 1
jobs=${TRAVOK_VM_JOBS:-$(nproc)}
seed=${TRAVOK_VM_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
echo "vm: seed $seed (TRAVOK_VM_SEED=$seed draws these cuts again)"
fixtures
case $mode in
  one)
    cycle one "$2" "$3" "$4" "${5:-}"
    cat "$work/one.result" "$work/one.log" "$work/one.check"
    grep -q '^\(ok\|caught\)' "$work/one.result"
    exit
    ;;
  quick)
    dry_run file && dry_run tree && dry_run batch && dry_run update || exit 1
    { plan file 3 steps && plan tree 3 steps && plan batch 2 steps && plan update 3 steps; } >"$work/plan"
    ;;
  atomic | aside)
    # What vfat does with a rename over a name (atomic: the engine told the
    # card's rename over a name is atomic), and with the way through aside
    # that a replacement on FAT takes: trials on a card of TRAVOK_VM_IOPS
    # writes a second (default 40), so that a flush lasts long enough for a
    # cut to land inside it. Besides the steps and the random moments, cuts
    # up to 0.6 s after each rename of the publish, in the flushes that
    # follow them.
    scenario=update
    [ "$mode" = atomic ] && scenario=update-atomic
    dry_run $scenario || exit 1
    {
      plan $scenario "${TRAVOK_VM_CUTS:-40}" steps
      sed -n 's/.*guest: \(step [0-9]* \)rename.*/guest: \1/p' "$work/dry-$scenario.log" |
        awk -v seed="$seed" -v count="${TRAVOK_VM_CUTS:-40}" -v scenario=$scenario '
          { steps[n++] = $0 }
          END {
            srand(seed)
            for (i = 1; i <= count; i++)
              printf "%s-flush%d|%s|%s|%.3f|\n", scenario, i, scenario, steps[int(rand() * n)], rand() * 0.6
          }'
    } >"$work/plan"
    ;;
  first-write)
    # The journal's first write on a card makes its file: cuts every 2 ms
    # of the first 0.16 s of a copy, so that some land inside the flushes
    # that make it.
    dry_run file || exit 1
    awk 'BEGIN { for (i = 0; i < 80; i++) printf "first%d|file|guest: start|%.3f|\n", i, i / 500 }' \
      >"$work/plan"
    ;;
  slow)
    for scenario in file tree batch move tree500 update; do
      dry_run $scenario || exit 1
    done
    {
      for scenario in file tree batch move tree500 update; do
        plan $scenario 40 nosteps
      done
      plan batch 0 steps
      plan move 0 steps
      awk -v seed="$seed" 'BEGIN {
        srand(seed)
        for (i = 1; i <= 10; i++)
          printf "settle%d|%s|guest: end 0|%.3f|\n", i, i % 2 ? "file" : "tree", 30 + rand() * 35
      }'
      echo "old1|file|guest: end 0|0.5|-o"
      echo "old2|file|guest: end 0|2|-o"
      echo "old3|file|guest: end 0|30|-o"
    } >"$work/plan"
    ;;
  *)
    echo "usage: power_cut_test.sh quick|slow|atomic|aside|first-write|one SCENARIO TRIGGER DELAY [-o]" >&2
    exit 2
    ;;
esac
run_plan
status=$?
echo "vm: took $(($(date +%s) - started)) s"
exit $status
