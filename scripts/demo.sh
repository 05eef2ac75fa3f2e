#!/usr/bin/env bash
# The main command. On a fresh machine: installs what is missing, builds the reference
# host, fetches the public-domain astronaut portrait and turns it into ID photos:
#   out/idphoto.png           the photo retouched on a white background (opaque, 300 dpi)
#   out/idphoto.jpg           the same as JPEG
#   out/compare.png           the photo and the ID photo side by side
#   out/landmarks.png         what the host found: the face's landmarks over the photo
#   out/mask.png              and the person mask handed to the engine
#   out/passport.jpg          a 35 x 45 mm passport photo on blue, head and eyes placed
#   out/passport_sheet.jpg    a 6 x 4 in print sheet of it, with cut marks
#   out/passport_report.json  its compliance report (the summary line is printed)
# The engine's log goes to out/demo_engine.log. VESK_BUILD_DIR picks the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build_dir=${VESK_BUILD_DIR:-build}
jobs=${VESK_JOBS:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -gt 4 ] && jobs=4

echo "demo: building vesk-host in $build_dir (the first build takes a few minutes)"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" -j "$jobs" --target vesk-host >/dev/null
host="$build_dir/bin/vesk-host"

photo=$(scripts/fetch_sample.sh) || { echo "demo: no sample portrait, so no demo" >&2; exit 1; }
mkdir -p out
# Only this run's pictures: a failure must not leave an earlier run's to look at.
rm -f out/idphoto.png out/idphoto.jpg out/compare.png out/landmarks.png out/mask.png \
  out/passport.jpg out/passport_sheet.jpg out/passport_report.json
log=out/demo_engine.log
: >"$log"

# The engine's log goes to $log; stderr holds only the job's own lines ("idphoto: ...").
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
failure() { tail -n 1 "$errors" >&2 || true; }

echo "demo: vesk-host idphoto $photo"
status=0
"$host" idphoto "$photo" -o out/idphoto.png --compare out/compare.png \
  --landmarks out/landmarks.png --mask out/mask.png --log "$log" 2>"$errors" || status=$?
if [ "$status" -eq 0 ]; then
  "$host" idphoto "$photo" -o out/idphoto.jpg --log "$log" 2>"$errors" || { status=$?; failure; exit "$status"; }
  echo "demo: vesk-host idphoto $photo -o out/passport.jpg --size passport --level --background blue --sheet 6x4in --report out/passport_report.json"
  "$host" idphoto "$photo" -o out/passport.jpg --size passport --level --background blue --sheet 6x4in \
    --report out/passport_report.json --log "$log" 2>"$errors" | grep 'rules pass' || { status=$?; failure; exit "$status"; }
  echo "demo: wrote out/idphoto.png, out/idphoto.jpg and out/compare.png; the passport photo"
  echo "      out/passport.jpg, its print sheet out/passport_sheet.jpg and its report"
  echo "      out/passport_report.json (and what the host found: out/landmarks.png, out/mask.png;"
  echo "      engine log: $log)"
elif [ "$status" -eq 6 ] && [ -f out/landmarks.png ] && [ -f out/mask.png ]; then
  # The host's part worked and the engine's did not: until the engine's ID-photo
  # component is there, the demo shows what the host found.
  failure
  echo "demo: the engine did not make the ID photo (is its ID-photo component built yet?)."
  echo "      Wrote what the host found instead: out/landmarks.png (the landmarks over the"
  echo "      photo) and out/mask.png (the person mask). Engine log: $log"
else
  failure
  echo "demo: vesk-host idphoto failed with exit code $status (see $log)" >&2
  exit "$status"
fi
