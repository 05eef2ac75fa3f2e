# Toolchain for Android builds: the NDK's own toolchain with the engine's defaults.
#   cmake -S . -B build-android/arm64-v8a -DCMAKE_TOOLCHAIN_FILE=cmake/AndroidToolchain.cmake \
#         -DANDROID_ABI=arm64-v8a
# Needs ANDROID_NDK_HOME (or ANDROID_NDK) pointing at an NDK, r25 or later (C++20
# coroutines). scripts/build_android.sh builds every ABI and stages the libraries.
if(DEFINED ENV{ANDROID_NDK_HOME})
  set(vesk_ndk "$ENV{ANDROID_NDK_HOME}")
elseif(DEFINED ENV{ANDROID_NDK})
  set(vesk_ndk "$ENV{ANDROID_NDK}")
else()
  message(FATAL_ERROR "Set ANDROID_NDK_HOME to the Android NDK for an Android build")
endif()

# API 24 (Android 7.0): GLES 3 and EGL everywhere, and an app's own native libraries open by
# their plain name from its linker namespace (the render plug-in is found that way).
if(NOT DEFINED ANDROID_PLATFORM)
  set(ANDROID_PLATFORM android-24)
endif()
if(NOT DEFINED ANDROID_ABI)
  set(ANDROID_ABI arm64-v8a)
endif()
# The engine's interface is C, so its own static C++ runtime cannot clash with the app's.
if(NOT DEFINED ANDROID_STL)
  set(ANDROID_STL c++_static)
endif()

include("${vesk_ndk}/build/cmake/android.toolchain.cmake")
