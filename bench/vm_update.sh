#!/bin/sh
# bench/vm_update.sh [MIPSEL_BUILD [OTHER_GUEST]]: times, inside the virtual
# handheld (tools/vm/), the update of a backup on the FAT32 card, as Y's
# Update runs it (the guest copy program of tests/vm/guest_copy.cpp, its
# journal in travok's folder on the card), against a fresh copy of the same
# tree, on a tree of COUNT files of 1 KiB (default 2,000) in FOLDERS folders
# (default 20):
#   (u0) an update where nothing changed, against at most 0.5 x the copy;
#   (u10) an update after every tenth file of the source was rewritten,
#         against at most 0.2 x the copy plus the time to write that 10 %
#         (a fresh copy of COUNT / 10 files in FOLDERS folders).
# All timed by the guest's own clock (/proc/uptime) after a sync, ROUNDS
# times (default 3); the medians are printed. With OTHER_GUEST (the static
# vm_guest of another version, say main's), its updates run in the same
# rounds, in turn with this build's, each on a backup of its own made by the
# same fresh copy. Every update is compared with its source before it counts. Needs
# the mipsel build (make build-mipsel) and tools/setup.sh vm.
set -eu
build=${1:-build-mipsel}
other=${2:-}
rounds=${ROUNDS:-3}
count=${COUNT:-2000}
folders=${FOLDERS:-20}
work_name=bench-update
. "$(dirname "$0")/vm_common.sh"
mkdir -p "$work/src/tree" "$work/src/tenth"
# tree NAME FILES: FOLDERS folders of FILES random files of 1 KiB each.
tree() {
    for d in $(seq -w 1 "$folders"); do
        mkdir "$work/src/$1/d$d"
        head -c $(($2 * 1024)) /dev/urandom | (cd "$work/src/$1/d$d" && split -b 1024 -a 3 -d - f)
    done
}
tree tree $((count / folders))
tree tenth $((count / folders / 10))
cp "$build/tests/vm_guest" "$work/src/guest-this"
if [ -n "$other" ]; then
    cp "$other" "$work/src/guest-other"
fi
cat >"$work/src/bench.sh" <<'JOB'
rounds=$1
now() { cut -d' ' -f1 /proc/uptime; }
mkdir -p /tmp/in /tmp/bin
cp -r /src/tree /src/tenth /tmp/in/
cp /src/guest-* /tmp/bin/
chmod +x /tmp/bin/*
whos=this
[ -x /tmp/bin/guest-other ] && whos="this other"
# timed WHAT COMMAND...: one run after a sync, said with its times.
timed() {
  what=$1
  shift
  sync
  start=$(now)
  "$@" >/dev/null
  end=$(now)
  echo "bench: $what $start $end"
}
# same TREE: whether the backup equals its source.
same() {
  diff -r /tmp/in/tree "$1" >/dev/null || echo "bench: $1 updated wrong"
}
# backup WHO: the backup WHO updates this round. The one copied first lies
# otherwise on the card than the second, and updates faster: each build
# gets either in turn.
backup() {
  if [ $(((i / 2) % 2)) -eq 0 ] || [ "$whos" = this ]; then
    [ "$1" = this ] && echo /mnt/out || echo /mnt/out-other
  else
    [ "$1" = this ] && echo /mnt/out-other || echo /mnt/out
  fi
}
i=0
while [ $i -lt "$rounds" ]; do
  order=$whos
  [ $((i % 2)) -eq 1 ] && [ "$whos" != this ] && order="other this"
  rm -rf /mnt/out /mnt/out-other /mnt/w
  mkdir /mnt/out
  timed copy /tmp/bin/guest-this -j /mnt/travok copy /mnt/out /tmp/in tree
  # The other backup made by the same copy, not by cp -a, which lays the
  # folders out otherwise (an update of a cp -a copy on FAT takes longer).
  if [ "$whos" != this ]; then
    mkdir /mnt/out-other
    /tmp/bin/guest-this -j /mnt/travok copy /mnt/out-other /tmp/in tree >/dev/null
  fi
  for who in $order; do
    d=$(backup $who)
    timed "same-$who" /tmp/bin/guest-$who -j /mnt/travok update $d /tmp/in tree
  done
  # FAT keeps times to 2 seconds: the rewritten files are later by more.
  sleep 3
  n=0
  for f in /tmp/in/tree/*/*; do
    n=$((n + 1))
    [ $((n % 10)) -eq 0 ] && head -c 1024 /dev/urandom >"$f"
  done
  for who in $order; do
    d=$(backup $who)
    timed "ten-$who" /tmp/bin/guest-$who -j /mnt/travok update $d /tmp/in tree
    same $d/tree
  done
  mkdir /mnt/w
  timed write /tmp/bin/guest-this -j /mnt/travok copy /mnt/w /tmp/in tenth
  i=$((i + 1))
done
rm -rf /mnt/out /mnt/out-other /mnt/w
sync
JOB
vm_run 3600 "$rounds"
if grep -q 'updated wrong' "$work/console" || ! grep -q 'bench: write ' "$work/console"; then
    grep 'updated wrong' "$work/console" || tail -n 20 "$work/console"
    exit 1
fi
c=$(vm_median copy)
w=$(vm_median write)
echo "bench: $count files of 1 KiB in $folders folders on the FAT32 card of the virtual handheld, $rounds rounds"
for who in this ${other:+other}; do
    s=$(vm_median "same-$who")
    t=$(vm_median "ten-$who")
    awk -v c="$c" -v s="$s" -v t="$t" -v w="$w" -v who="$who" 'BEGIN {
        printf "(u0) %s: nothing changed: update %.2f s, fresh copy %.2f s: %.2f x the copy (target at most 0.5 x): %s\n",
            who, s, c, s / c, s <= 0.5 * c ? "met" : "NOT met"
        printf "(u10) %s: 10 %% changed: update %.2f s; 0.2 x the copy %.2f s + writing the 10 %% %.2f s = %.2f s: %s\n",
            who, t, 0.2 * c, w, 0.2 * c + w, t <= 0.2 * c + w ? "met" : "NOT met"
    }'
done
[ -n "${KEEP:-}" ] || rm -rf "$work"
