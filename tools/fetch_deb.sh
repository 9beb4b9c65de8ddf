#!/bin/sh
# Usage: fetch_deb.sh FOLDER PACKAGE...
# Downloads Debian packages with apt-get download and unpacks them into FOLDER
# with dpkg -x, without installing them. Used for sdl12-compat, which must not
# replace the installed SDL packages. Does nothing when FOLDER already holds
# exactly these packages.
set -eu
dest=$1
shift
stamp="$dest/.fetched"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ]; then
  exit 0
fi

rm -rf "$dest"
mkdir -p "$dest/debs"
# apt-get download writes into the current folder; _apt must be able to
# write there, or apt warns that it downloads unsandboxed.
chmod 777 "$dest/debs"
(cd "$dest/debs" && apt-get download -q "$@")
for deb in "$dest"/debs/*.deb; do
  dpkg -x "$deb" "$dest"
done
echo "$*" >"$stamp"
