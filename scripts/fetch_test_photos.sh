#!/usr/bin/env bash
# Fetches the photos the person-mask quality tests composite: a second portrait and four
# backgrounds, all from Debian packages (downloaded with apt-get, never installed; only
# the pictures are unpacked) into out/samples/.
#   python-matplotlib-data: grace_hopper.jpg (public domain)
#   python3-skimage:        chelsea.png (fur), coffee.png (a cup on an orange-brown
#                           saucer), gravel.png (busy), brick.png (a grey wall)
# Prints the folder on success; exits 1 with a message when it cannot.
set -euo pipefail
cd "$(dirname "$0")/.."

dest=out/samples
declare -A members=(
  [python-matplotlib-data]="./usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg"
  [python3-skimage]="./usr/lib/python3/dist-packages/skimage/data/chelsea.png
./usr/lib/python3/dist-packages/skimage/data/coffee.png
./usr/lib/python3/dist-packages/skimage/data/gravel.png
./usr/lib/python3/dist-packages/skimage/data/brick.png"
)

fail() { echo "fetch_test_photos: $*" >&2; exit 1; }
have_all() {
  for m in ${members[$1]}; do [ -s "$dest/$(basename "$m")" ] || return 1; done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"   # apt's download user must be able to write here
mkdir -p "$dest"
for package in "${!members[@]}"; do
  have_all "$package" && continue
  command -v apt-get >/dev/null || fail "apt-get not found; cannot fetch $package"
  rm -rf "$work/x" "$work"/*.deb
  if ! (cd "$work" && apt-get download -qq "$package" >/dev/null 2>"$work/apt.log"); then
    fail "could not download $package ($(tail -n 1 "$work/apt.log"))"
  fi
  deb=$(ls "$work"/*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || fail "apt-get produced no .deb for $package"
  mkdir -p "$work/x"
  # shellcheck disable=SC2086
  dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work/x" ${members[$package]} 2>/dev/null ||
    fail "$package does not contain the expected pictures"
  for m in ${members[$package]}; do
    # Copy next to the destination and rename so no half-written picture is ever seen.
    tmp="$dest/$(basename "$m").tmp.$$"
    cp "$work/x/$m" "$tmp"
    mv -f "$tmp" "$dest/$(basename "$m")"
  done
done
echo "$dest"
