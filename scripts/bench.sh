#!/usr/bin/env bash
# Runs every benchmark in build/bin briefly and prints one screen: each goal beside the
# ratio measured in this run, then the other ratios and a few absolute times as context.
# Extra arguments go to every benchmark (e.g. --benchmark_repetitions=5: bodies must
# survive running many times in one process). BENCH_FILTER picks benchmark binaries by a
# regular expression on their names (default: all); BENCH_ALL=1 also lists every other
# ratio the benchmarks report.
set -uo pipefail
cd "$(dirname "$0")/.."
bin=${VESK_BUILD_DIR:-build}/bin
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
filter=${BENCH_FILTER:-.}
failed=()
for bench in "$bin"/bench_*; do
  name=$(basename "$bench")
  [[ "$name" =~ $filter ]] || continue
  printf '%s ... ' "$name" >&2
  if "$bench" --benchmark_min_time=0.05 --benchmark_out="$out/$name.json" --benchmark_out_format=json "$@" \
       >"$out/$name.log" 2>&1; then
    echo ok >&2
  else
    echo "FAILED (exit $?; last lines below)" >&2
    tail -n 5 "$out/$name.log" >&2
    failed+=("$name")
  fi
done

python3 - "$out" <<'EOF'
import json, os, pathlib, re, sys

runs = {}
for f in sorted(pathlib.Path(sys.argv[1]).glob("*.json")):
    try:
        data = json.loads(f.read_text())
    except ValueError:
        continue
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            runs.setdefault(b["run_name"], {})["error"] = b.get("error_message", "error")
            continue
        # With repetitions, the median stands for the run.
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        runs.setdefault(b["run_name"], {}).update(b)

# (benchmark run, counter, goal, label); a goal is an upper limit.
goals = [
    ("BM_SkinStages/3000/4000/iterations:5/manual_time", "soft_skin_to_copy", 4, "skin smoothing, face mask set (copies)"),
    ("BM_IDPhotoReplay/3000/4000/1/manual_time", "x_copies", 4, "skin smoothing in the chain (copies)"),
    ("BM_SkinStages/3000/4000/iterations:5/manual_time", "face_optimize_to_copy", 3, "face optimisation, all settings (copies)"),
    ("BM_IDPhotoReplay/3000/4000/2/manual_time", "x_copies", 3, "face optimisation in the chain (copies)"),
    ("BM_IDPhotoReplay/3000/4000/0/manual_time", "x_copies", 8, "whole chain re-run (copies)"),
    ("BM_IDPhotoFirstRenderFromSourceMessage/iterations:2", "x_copies", 20, "first render from the source message (copies)"),
    ("BM_IDPhotoIdleFrame/3000/4000/manual_time", "draws", 0, "idle frame (draws)"),
    ("BM_ReshapeWarp/3000/4000/iterations:5/manual_time", "warp_to_copy", 2, "reshaping warp, picture and mask (copies)"),
    ("BM_ReshapeWarp/3000/4000/iterations:5/manual_time", "gpu_to_cpu_threads", 0.05, "reshaping warp against the CPU warp (time)"),
    ("BM_Landmarks/2/1/real_time", "x_dlib", 0.1, "host landmarks, first photo (x dlib)"),
]
print("\nGoals at 3000 x 4000 (llvmpipe; ratios against one finished full-target copy)")
print(f"{'':48} {'measured':>9} {'goal':>7}         time")
for run, counter, goal, label in goals:
    r = runs.get(run, {})
    if "error" in r:
        print(f"{label:48} {'error':>9} {'<= ' + str(goal):>7}  {r['error']}")
    elif counter in r:
        v = r[counter]
        verdict = "met" if v <= goal else "MISSED"
        print(f"{label:48} {v:9.2f} {'<= ' + str(goal):>7}  {verdict:6} {r['real_time']:7.3g} {r['time_unit']}")
    else:
        print(f"{label:48} {'-':>9} {'<= ' + str(goal):>7}  not run")

# The reference host's idphoto job: wall time over its goal (a ratio of at most 1 meets it).
# The dlib rows are the fallback's cost, for context: its model alone takes most of a
# second to load, so the goal is the default face networks'.
host_goals = [
    ("BM_IdPhotoCommand/512/0/iterations:2/real_time", 1, "vesk-host idphoto, 512 x 512 sample (< 1 s)"),
    ("BM_IdPhotoCommand/512/1/iterations:2/real_time", None, "  the same, --landmarks-model dlib"),
    ("BM_IdPhotoCommand/3000/0/iterations:2/real_time", 1, "vesk-host idphoto, 3000 x 3000 photo (< 3 s)"),
    ("BM_IdPhotoCommand/3000/1/iterations:2/real_time", None, "  the same, --landmarks-model dlib"),
    ("BM_IdPhotoBatchNext/iterations:2/manual_time", 1, "batch, each 512 x 512 photo after the first (< 0.5 s)"),
]
print("\nThe host's idphoto job (wall time over the goal)")
for run, goal, label in host_goals:
    r = runs.get(run, {})
    limit = "context" if goal is None else "<= " + str(goal)
    if "error" in r:
        print(f"{label:60} {'error':>9} {limit:>7}  {r['error']}")
    elif "x_goal" in r:
        v = r["x_goal"]
        verdict = "" if goal is None else "met" if v <= goal else "MISSED"
        print(f"{label:60} {v:9.2f} {limit:>7}  {verdict:6} {r['s']:7.3g} s")
    else:
        print(f"{label:60} {'-':>9} {limit:>7}  not run")

if os.environ.get("BENCH_ALL") != "1":
    sys.exit(0)
print("\nOther ratios (context)")
ratio = re.compile(r"(ratio|_to_|^x_)")
for run, r in sorted(runs.items()):
    if "error" in r:
        print(f"  {run[:60]:60} error: {r['error']}")
        continue
    shown = [f"{k}={v:.3g}" for k, v in r.items() if isinstance(v, float) and ratio.search(k)]
    ms = r.get("real_time")
    unit = r.get("time_unit", "ns")
    if shown:
        print(f"  {run[:60]:60} {ms:8.3g} {unit:2}  " + " ".join(shown[:3]))
EOF
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
