#pragma once

#include <cstdint>
#include <string>

#include "platform/io/app_folders.h"

namespace vesk {

// How an app runs the engine; the C API's vesk_config in C++ form.
struct EngineConfig {
  bool adoptCurrentContext = false;  // use the caller's current GL context
  bool desktopEditor = false;        // run without a host
  AppFolderConfig folders;           // empty fields: per-user defaults
  std::string resourceOverrideDirectory;
  int64_t maxImagePixels = 0;        // 0: the default budget
};

}  // namespace vesk
