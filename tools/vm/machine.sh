#!/bin/sh
# Usage: machine.sh FOLDER GUEST
#        machine.sh -b ARCHIVE -f FONT FOLDER
# Makes the virtual handheld in FOLDER: Debian's mipsel Malta kernel (the
# newest linux-image-*-4kc-malta the package lists carry) and its virtio and
# FAT modules, Debian's static busybox, and an initramfs holding them with
# tools/vm/init as its start and the static mipsel program GUEST as
# /bin/guest. The packages are fetched, as tools/fetch_sysroot.sh fetches
# its, through a package list and status of its own, so the machine's dpkg
# never learns the architecture; once fetched they are kept, and the
# initramfs is made again only when GUEST or the start script changed.
# tools/vm/run.sh boots what this makes.
# With -b it makes FOLDER/handheld.gz instead, an initramfs with no GUEST
# that holds the bundle ARCHIVE (make bundle ARCH=mipsel) unpacked into
# /app, as a user unpacks it on the device, and FONT as the device's font
# (/usr/local/share/fonts/ttf/font.ttf); tools/vm/screen.sh boots it with a
# framebuffer.
set -eu
bundle=""
font=""
while getopts b:f: option; do
  case $option in
    b) bundle=$OPTARG ;;
    f) font=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
dest=$1
guest=${2:-}
if [ -n "$bundle" ]; then
  [ -n "$font" ] || { echo "machine: -b needs a font (-f)" >&2; exit 2; }
  bundle=$(cd "$(dirname "$bundle")" && pwd)/$(basename "$bundle")
elif [ -z "$guest" ]; then
  echo "machine: no guest program given" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)

# The modules the start loads, with all they need: the virtio disk and the
# FAT file system with the code pages of its mount options.
wanted="virtio_pci virtio_blk vfat nls_cp437 nls_iso8859-1 nls_utf8"

# The names each module needs (its depends= line), blank-separated.
depends() {
  tr '\0' '\n' <"$1" | sed -n 's/^depends=//p' | tr ',' ' '
}

# The module file of a name; module names use _ where a file may use -.
module_file() {
  pattern=$(echo "$1" | sed 's/[-_]/[-_]/g')
  find "$dest/unpacked/lib/modules" -name "$pattern.ko" | head -n 1
}

fetch() {
  rm -rf "$dest/unpacked" "$dest/modules" "$dest/apt"
  state="$dest/apt"
  mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/debs"
  : >"$state/status"
  # apt downloads as _apt, which must be able to write there.
  chmod -R 777 "$state"
  options="-o APT::Architecture=mipsel -o APT::Architectures::=mipsel
    -o Dir::State::Lists=$state/lists -o Dir::State::status=$state/status
    -o Dir::Cache=$state/cache -o Debug::NoLocking=1"
  # shellcheck disable=SC2086
  apt-get -q $options update >"$state/update.log" || { cat "$state/update.log" >&2; exit 1; }
  # shellcheck disable=SC2086
  kernel=$(apt-cache $options search --names-only '^linux-image-[0-9.]+-[0-9]+-4kc-malta$' |
    cut -d' ' -f1 | sort -V | tail -n 1)
  if [ -z "$kernel" ]; then
    echo "machine: no linux-image-*-4kc-malta in Debian's mipsel lists" >&2
    exit 1
  fi
  echo "machine: fetching $kernel and busybox-static"
  # shellcheck disable=SC2086
  (cd "$state/debs" && apt-get -q $options download "$kernel" busybox-static >/dev/null)
  for deb in "$state"/debs/*.deb; do
    dpkg -x "$deb" "$dest/unpacked"
  done
  version=${kernel#linux-image-}
  cp "$dest/unpacked/boot/vmlinuz-$version" "$dest/vmlinuz"
  cp "$dest/unpacked/bin/busybox" "$dest/busybox"

  # The package has no modules.dep (depmod runs when it is installed), so
  # the order comes from each module's own list of what it needs: a module
  # is loaded once all it needs is.
  mkdir -p "$dest/modules"
  needed=""
  queue=$wanted
  while :; do
    # shellcheck disable=SC2086
    set -- $queue
    [ $# -gt 0 ] || break
    name=$1
    shift
    queue="$*"
    case " $needed " in *" $name "*) continue ;; esac
    file=$(module_file "$name")
    if [ -z "$file" ]; then
      echo "machine: the kernel has no module $name" >&2
      exit 1
    fi
    cp "$file" "$dest/modules/$name.ko"
    needed="$needed $name"
    queue="$queue $(depends "$file")"
  done
  order=""
  while [ "$(echo "$order" | wc -w)" -lt "$(echo "$needed" | wc -w)" ]; do
    progress=0
    for name in $needed; do
      case " $order " in *" $name "*) continue ;; esac
      ready=1
      for need in $(depends "$dest/modules/$name.ko"); do
        case " $order " in *" $need "*) ;; *) ready=0 ;; esac
      done
      if [ $ready -eq 1 ]; then
        order="$order $name"
        progress=1
      fi
    done
    if [ $progress -eq 0 ]; then
      echo "machine: the modules$needed need each other in a circle" >&2
      exit 1
    fi
  done
  echo "$order" >"$dest/modules/order"
  rm -rf "$dest/unpacked" "$state"
  echo "$kernel" >"$dest/.fetched"
}

[ -f "$dest/.fetched" ] || fetch

# Whether the file $1 is there and newer than $2.
newer() {
  [ -n "$(find "$1" -newer "$2" 2>/dev/null)" ]
}

# What the initramfs holds beyond its start, busybox and the modules.
if [ -n "$bundle" ]; then
  initrd="$dest/handheld.gz"
  set -- "$bundle" "$font"
else
  initrd="$dest/initrd.gz"
  set -- "$guest"
fi
fresh=1
for source in "$@" "$here/init" "$dest/.fetched"; do
  newer "$initrd" "$source" || fresh=""
done
[ -z "$fresh" ] || exit 0
root="$initrd.root"
rm -rf "$root"
mkdir -p "$root/bin" "$root/dev" "$root/proc" "$root/sys" "$root/mnt" "$root/src" "$root/tmp" \
  "$root/lib/modules"
cp "$dest/busybox" "$root/bin/busybox"
cp "$dest"/modules/*.ko "$dest/modules/order" "$root/lib/modules/"
cp "$here/init" "$root/init"
chmod 755 "$root/init" "$root/bin/busybox"
if [ -n "$bundle" ]; then
  mkdir -p "$root/app" "$root/usr/local/share/fonts/ttf"
  tar -xzf "$bundle" -C "$root/app"
  cp "$font" "$root/usr/local/share/fonts/ttf/font.ttf"
else
  # Without its debugging sections, the initramfs is packed in a fraction of the time.
  mipsel-linux-gnu-strip -o "$root/bin/guest" "$guest"
  chmod 755 "$root/bin/guest"
fi
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1 >"$initrd.new")
mv "$initrd.new" "$initrd"
rm -rf "$root"
