#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run the engine.
# Idempotent, and silent when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri   # EGL + GLES 3 on Mesa (surfaceless)
  libpng-dev libjpeg62-turbo-dev zlib1g-dev             # image codecs
  libdeflate-dev                                        # fast whole-picture PNG inflate
  libgtest-dev libgmock-dev libbenchmark-dev            # tests and benchmarks
  clang libclang-rt-14-dev                              # fuzz targets
  libdlib-dev libdlib-data libopencv-dev                # reference host: landmarks, pose, mask
  nlohmann-json3-dev                                    # face data files, makeup package descriptions
  default-jdk-headless                                  # JNI bridge: headers, javac, the JVM test
  libxnnpack-dev libpthreadpool-dev libfp16-dev         # reference host: person network on the CPU
  libflatbuffers-dev                                    # reference host: reading the network file
  libzip-dev                                            # makeup packages
)
# npm fetches the person network (npm pack); a machine whose Node.js brings its own npm
# needs no Debian package for it.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# The person network lives in the user's cache, not in the repository; without it the host
# falls back to GrabCut and the network's tests skip.
fetch_model() {
  "$(dirname "$0")/fetch_model.sh" >/dev/null || echo "setup: no person network; vesk-host mask falls back to GrabCut" >&2
}
if [ ${#missing[@]} -eq 0 ]; then
  fetch_model
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fetch_model
