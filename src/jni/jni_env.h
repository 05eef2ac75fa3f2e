#pragma once

#include <jni.h>

#include <string>

namespace vesk::jni {

// The calling thread's JNI environment. A thread the JVM does not know yet is attached
// (as a daemon, so it never holds the JVM open) and detached again when it ends. Null
// when the JVM refuses to attach it.
JNIEnv* CurrentEnv(JavaVM* vm);

// Every local reference made while a frame lives is released when it ends: one frame per
// host call keeps a long session from filling the JVM's local reference table.
class LocalFrame {
 public:
  explicit LocalFrame(JNIEnv* env, jint capacity = 16)
      : env_(env), pushed_(env->PushLocalFrame(capacity) == 0) {}
  ~LocalFrame() {
    if (pushed_) env_->PopLocalFrame(nullptr);
  }
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;
  // False when the JVM had no room (an OutOfMemoryError is then pending).
  bool ok() const { return pushed_; }

 private:
  JNIEnv* env_;
  bool pushed_;
};

// The pending Java exception as text ("java.lang.IllegalStateException: boom"), cleared;
// empty when none is pending. Never leaves an exception pending.
std::string TakePendingException(JNIEnv* env);

// Clears a pending Java exception and raises HostCallError with `what` and its text.
void RaiseIfThrown(JNIEnv* env, const std::string& what);

}  // namespace vesk::jni
