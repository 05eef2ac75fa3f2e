/*
 * Gives the calling thread its JNI environment and turns pending Java exceptions into text or a
 * HostCallError. CurrentEnv attaches an unknown thread and notes the VM in a thread-local object,
 * whose destructor detaches the thread when it ends.
 */
#include "jni/jni_env.h"

#include "jni/jni_strings.h"
#include "platform/host/host_call_error.h"

namespace vesk::jni {
namespace {

// Detaches the thread from the JVM that attached it when the thread ends.
struct AttachedThread {
  // Set only by CurrentEnv after it attached the thread; a thread the JVM already knew keeps null
  // here and is not detached.
  JavaVM* vm = nullptr;
  ~AttachedThread() {
    if (vm) vm->DetachCurrentThread();
  }
};

thread_local AttachedThread attached;

}  // namespace

JNIEnv* CurrentEnv(JavaVM* vm) {
  if (vm == nullptr) return nullptr;
  void* env = nullptr;
  const jint status = vm->GetEnv(&env, JNI_VERSION_1_6);
  if (status == JNI_OK) return static_cast<JNIEnv*>(env);
  // Any other status, such as an unsupported version, is not cured by attaching.
  if (status != JNI_EDETACHED) return nullptr;
  JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("vesk engine"), nullptr};
#ifdef __ANDROID__
  JNIEnv** target = reinterpret_cast<JNIEnv**>(&env);
#else
  void** target = &env;
#endif
  if (vm->AttachCurrentThreadAsDaemon(target, &args) != JNI_OK) return nullptr;
  attached.vm = vm;
  return static_cast<JNIEnv*>(env);
}

std::string TakePendingException(JNIEnv* env) {
  jthrowable thrown = env->ExceptionOccurred();
  if (thrown == nullptr) return {};
  // Cleared before the lookups below, which must not run with an exception pending; `thrown` still
  // refers to it.
  env->ExceptionClear();
  // Stands in when no description can be had, as callers take an empty text to mean that nothing
  // was thrown.
  std::string text = "an exception";
  {
    const LocalFrame frame(env);
    if (jclass throwable = env->FindClass("java/lang/Throwable")) {
      const jmethodID toString = env->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
      if (toString) {
        auto described = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        // toString itself may throw; what it says then is not worth a second try.
        if (!env->ExceptionCheck() && described) text = ToUtf8(env, described);
      }
    }
    env->ExceptionClear();
  }
  env->DeleteLocalRef(thrown);
  return text;
}

void RaiseIfThrown(JNIEnv* env, const std::string& what) {
  const std::string thrown = TakePendingException(env);
  if (!thrown.empty()) throw HostCallError(what + ": " + thrown);
}

}  // namespace vesk::jni
