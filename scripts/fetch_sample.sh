#!/usr/bin/env bash
# Fetches the public-domain astronaut portrait that Debian ships with its scientific
# image package and caches it for tests and demos. Nothing is installed: the package
# is downloaded with apt-get and only the one picture is unpacked.
#   scripts/fetch_sample.sh [DEST]      (default: out/samples/astronaut.png)
# Prints the path of the picture on success; exits 1 with a message when it cannot.
set -euo pipefail
cd "$(dirname "$0")/.."

dest=${1:-out/samples/astronaut.png}
package=python3-skimage
member=./usr/lib/python3/dist-packages/skimage/data/astronaut.png

# The person network goes with the sample: the tests and demos that use one use the other.
scripts/fetch_model.sh >/dev/null || echo "fetch_sample: no person network; the mask falls back to GrabCut" >&2
# So do the photos the person mask is measured on; without them those tests skip.
scripts/fetch_test_photos.sh >/dev/null || echo "fetch_sample: no composite photos; their tests skip" >&2

if [ -s "$dest" ]; then
  echo "$dest"
  exit 0
fi

fail() { echo "fetch_sample: $*" >&2; exit 1; }
command -v apt-get >/dev/null || fail "apt-get not found; cannot fetch $package"
command -v dpkg-deb >/dev/null || fail "dpkg-deb not found; cannot unpack $package"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"   # apt's download user must be able to write here

if ! (cd "$work" && apt-get download -qq "$package" >/dev/null 2>"$work/apt.log"); then
  fail "could not download $package ($(tail -n 1 "$work/apt.log"))"
fi
deb=$(ls "$work"/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "apt-get produced no .deb for $package"

mkdir -p "$work/x"
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work/x" "$member" 2>/dev/null ||
  fail "$package does not contain $member"

mkdir -p "$(dirname "$dest")"
# Copy next to the destination and rename so no half-written picture is ever seen.
tmp="$dest.tmp.$$"
cp "$work/x/$member" "$tmp"
mv -f "$tmp" "$dest"
echo "$dest"
