#pragma once

#include <jni.h>

#include <string>

namespace vesk::test {

// Starts this process's JVM with `classPath` and attaches the calling thread. A process
// holds at most one JVM, so callers keep the answer (null when no JVM starts).
inline JNIEnv* StartEmbeddedJvm(const std::string& classPath) {
  std::string option = "-Djava.class.path=" + classPath;
  JavaVMOption options[] = {{option.data(), nullptr}};
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = 1;
  args.options = options;
  JavaVM* vm = nullptr;
  void* created = nullptr;
  return JNI_CreateJavaVM(&vm, &created, &args) == JNI_OK ? static_cast<JNIEnv*>(created) : nullptr;
}

}  // namespace vesk::test
