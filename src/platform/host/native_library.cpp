/*
 * Opens a shared library, looks up its symbols and closes it on destruction, so symbols must not
 * be used after that.
 */
#include "platform/host/native_library.h"

#include <dlfcn.h>

namespace vesk {

std::string NativeLibrary::FileName(const std::string& name) {
  const bool isFile = name.find('/') != std::string::npos ||
                      (name.size() >= 3 && name.compare(name.size() - 3, 3, ".so") == 0);
  return isFile ? name : "lib" + name + ".so";
}

std::unique_ptr<NativeLibrary> NativeLibrary::Open(const std::string& name, std::string* error) {
  if (name.empty()) {
    if (error) *error = "no library name";
    return nullptr;
  }
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the library's symbols from resolving those of libraries loaded later.
  void* handle = dlopen(FileName(name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) {
      const char* reason = dlerror();
      *error = reason ? reason : "cannot open " + FileName(name);
    }
    return nullptr;
  }
  return std::unique_ptr<NativeLibrary>(new NativeLibrary(handle));
}

NativeLibrary::~NativeLibrary() { dlclose(handle_); }

void* NativeLibrary::Symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace vesk
