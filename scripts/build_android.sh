#!/usr/bin/env bash
# Cross-builds the engine for Android, one shared library per ABI, and stages it as an
# app's Gradle module takes it:
#   out/android/jniLibs/<abi>/libvesk_edit_engine.so
#   out/android/java/org/vesk/edit/VeskEngine.java   (the Java API, compiled with the app)
# Needs ANDROID_NDK_HOME (NDK r25 or later) and, for each ABI, libpng, libdeflate and
# libjpeg-turbo built for it in $VESK_ANDROID_DEPS/<abi> (include/ and lib/). VESK_ANDROID_ABIS picks the
# ABIs (default: arm64-v8a armeabi-v7a x86_64), VESK_ANDROID_API the minimum API level
# (default 24).
set -euo pipefail
cd "$(dirname "$0")/.."
: "${ANDROID_NDK_HOME:?set ANDROID_NDK_HOME to the Android NDK}"
: "${VESK_ANDROID_DEPS:?set VESK_ANDROID_DEPS to the folder holding <abi>/ builds of libpng, libdeflate and libjpeg-turbo}"
read -r -a abis <<< "${VESK_ANDROID_ABIS:-arm64-v8a armeabi-v7a x86_64}"
api=${VESK_ANDROID_API:-24}
jobs=${VESK_JOBS:-4}

# The asset embedding tool runs on this machine during the build.
cmake -S . -B build-host-tools -DCMAKE_BUILD_TYPE=Release -DVESK_BUILD_TESTS=OFF \
      -DVESK_BUILD_BENCH=OFF -DVESK_BUILD_HOST=OFF >/dev/null
cmake --build build-host-tools --target vesk_embed -j "$jobs"

for abi in "${abis[@]}"; do
  cmake -S . -B "build-android/$abi" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/AndroidToolchain.cmake" \
        -DANDROID_ABI="$abi" -DANDROID_PLATFORM="android-$api" \
        -DCMAKE_FIND_ROOT_PATH="$VESK_ANDROID_DEPS/$abi" \
        -DVESK_EMBED_EXECUTABLE="$PWD/build-host-tools/bin/vesk_embed" \
        -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=OFF -DVESK_BUILD_HOST=OFF >/dev/null
  cmake --build "build-android/$abi" --target vesk_edit_engine_shared -j "$jobs"
  mkdir -p "out/android/jniLibs/$abi"
  cp "build-android/$abi/lib/libvesk_edit_engine.so" "out/android/jniLibs/$abi/"
done
mkdir -p out/android/java/org/vesk/edit
cp java/org/vesk/edit/VeskEngine.java out/android/java/org/vesk/edit/
echo "android: libraries for ${abis[*]} (API $api) in out/android/jniLibs"
