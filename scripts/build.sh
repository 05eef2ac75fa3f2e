#!/usr/bin/env bash
# Configures and builds Release into build/ (or the folder in VESK_BUILD_DIR).
# Extra arguments go to CMake's configure step, e.g. -DVESK_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VESK_BUILD_DIR:-build}
# At most four jobs by default (shared machines); VESK_JOBS sets the number.
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
jobs=${VESK_JOBS:-$jobs}
# A compiler cache, where one is installed, makes rebuilds of other checkouts cheap.
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j "$jobs"
