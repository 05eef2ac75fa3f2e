#pragma once

#include <memory>
#include <string>

namespace vesk {

// A shared library of the app, opened by its short name ("plug-in" opens
// "libplug-in.so") or by a path, and the functions it exports. Closed with this object.
class NativeLibrary {
 public:
  // Null when the library cannot be opened; `error` (when given) then says why.
  static std::unique_ptr<NativeLibrary> Open(const std::string& name, std::string* error = nullptr);
  ~NativeLibrary();
  NativeLibrary(const NativeLibrary&) = delete;
  NativeLibrary& operator=(const NativeLibrary&) = delete;

  // The exported symbol `name`, or null.
  void* Symbol(const char* name) const;

  // The file name a short name maps to; a name holding a '/' or ending in ".so" is kept.
  static std::string FileName(const std::string& name);

 private:
  explicit NativeLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace vesk
