#!/usr/bin/env bash
# The main job: runs the reference host on an example session and shows what it does.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >/dev/null
mkdir -p out
echo "demo: running examples/launch_session.txt through vesk-host"
echo "      (stdout: every call the engine makes into the host; stderr: the engine's log)"
build/bin/vesk-host run examples/launch_session.txt
