#!/usr/bin/env bash
# Fetches the networks vesk-host runs into a cache folder outside the repository, from two
# Apache-2.0 packages of the npm registry (packed with `npm pack`, nothing installed):
#   selfie_segmentation.tflite          the person mask     (@mediapipe/selfie_segmentation)
#   face_detection_short_range.tflite   the face detector   (@mediapipe/face_mesh)
#   face_landmark.tflite                468 face landmarks  (@mediapipe/face_mesh)
# The face networks sit inside the package's one packed data file at the byte ranges its
# loader script lists; the ranges are read from the loader. Every file's size and SHA-256
# are checked, so a changed or damaged download is refused.
#   scripts/fetch_model.sh [FOLDER]
#   (default: ${XDG_CACHE_HOME:-~/.cache}/vesk/models)
# Prints the path of each network on success; exits 1 with a message when it cannot.
set -euo pipefail

folder=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/vesk/models}

fail() { echo "fetch_model: $*" >&2; exit 1; }
# matches FILE SIZE SHA256
matches() { [ -f "$1" ] && [ "$(stat -c %s "$1")" = "$2" ] && echo "$3  $1" | sha256sum -c --status; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# unpack PACKAGE VERSION: the package's files in $work/PACKAGE/package/
unpack() {
  local dir="$work/${1//\//_}"
  [ -d "$dir/package" ] && return 0
  command -v npm >/dev/null || fail "npm not found; cannot fetch $1"
  mkdir -p "$dir"
  if ! (cd "$dir" && npm pack --silent "$1@$2" >"$dir/pack.log" 2>&1); then
    fail "could not fetch $1@$2 ($(tail -n 1 "$dir/pack.log"))"
  fi
  local tarball
  tarball=$(ls "$dir"/*.tgz 2>/dev/null | head -n 1)
  [ -n "$tarball" ] || fail "npm pack produced no archive for $1"
  tar -xzf "$tarball" -C "$dir" || fail "cannot unpack the archive of $1"
}

# install NAME SIZE SHA256 SOURCE: checks SOURCE and moves it into place under NAME, so no
# half-written file is ever seen.
install() {
  matches "$4" "$2" "$3" || fail "$1 is not the expected network (size or SHA-256 differs)"
  mkdir -p "$folder"
  local tmp="$folder/$1.tmp.$$"
  cp "$4" "$tmp"
  mv -f "$tmp" "$folder/$1"
  echo "$folder/$1"
}

# The person segmentation network: a plain file of its package.
seg_package=@mediapipe/selfie_segmentation
seg_version=0.1.1675465747
if matches "$folder/selfie_segmentation.tflite" 249024 8d13b7fae74af625c641226813616a2117bd6bca19eb3b75574621fc08557f27; then
  echo "$folder/selfie_segmentation.tflite"
else
  unpack "$seg_package" "$seg_version"
  install selfie_segmentation.tflite 249024 8d13b7fae74af625c641226813616a2117bd6bca19eb3b75574621fc08557f27 \
    "$work/${seg_package//\//_}/package/selfie_segmentation.tflite"
fi

# The face networks: byte ranges of the packed data file.
mesh_package=@mediapipe/face_mesh
mesh_version=0.4.1657299874
mesh_dir="$work/${mesh_package//\//_}/package"
face_network() {  # NAME SIZE SHA256
  if matches "$folder/$1" "$2" "$3"; then
    echo "$folder/$1"
    return
  fi
  unpack "$mesh_package" "$mesh_version"
  local loader="$mesh_dir/face_mesh_solution_packed_assets_loader.js"
  local data="$mesh_dir/face_mesh_solution_packed_assets.data"
  [ -f "$loader" ] && [ -f "$data" ] || fail "$mesh_package lacks its packed data or loader"
  # An entry reads {"filename": ".../NAME", "start": S, "end": E}.
  local range
  range=$(grep -o "\"filename\": \"[^\"]*/$1\", \"start\": [0-9]*, \"end\": [0-9]*" "$loader" | head -n 1 |
          sed 's/.*"start": \([0-9]*\), "end": \([0-9]*\)/\1 \2/')
  [ -n "$range" ] || fail "the loader of $mesh_package lists no $1"
  local start=${range% *} end=${range#* }
  [ "$((end - start))" = "$2" ] || fail "the loader lists $1 with $((end - start)) bytes, not $2"
  dd if="$data" of="$work/$1" iflag=skip_bytes,count_bytes skip="$start" count="$2" status=none ||
    fail "cannot read $1 from the packed data of $mesh_package"
  install "$1" "$2" "$3" "$work/$1"
}
face_network face_detection_short_range.tflite 229032 3bc182eb9f33925d9e58b5c8d59308a760f4adea8f282370e428c51212c26633
face_network face_landmark.tflite 1241896 c603fa6149219a3e9487dc9abd7a0c24474c77263273d24868378cdf40aa26d1
