#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# VESK_BUILD_DIR and configure arguments work as for build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh "$@"
build_dir=${VESK_BUILD_DIR:-build}
# The quality tests on a real portrait need the sample; without it they skip.
scripts/fetch_sample.sh >/dev/null || echo "test: no sample portrait, so the portrait tests will skip"
ctest --test-dir "$build_dir" --output-on-failure -j 2
