#include "channel/test_jvm.h"

#include <string>

namespace vesk::test {

JNIEnv* TestJvm() {
  static JNIEnv* env = [] {
    std::string classPath = "-Djava.class.path=" VESK_PROBE_JAR;
    JavaVMOption options[] = {{classPath.data(), nullptr}};
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 1;
    args.options = options;
    JavaVM* vm = nullptr;
    void* created = nullptr;
    return JNI_CreateJavaVM(&vm, &created, &args) == JNI_OK ? static_cast<JNIEnv*>(created)
                                                            : nullptr;
  }();
  return env;
}

}  // namespace vesk::test
