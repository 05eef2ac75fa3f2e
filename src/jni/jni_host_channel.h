#pragma once

#include <jni.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jni/java_types.h"
#include "jni/render_plugin.h"
#include "platform/host/host_channel.h"

namespace vesk::jni {

// A host made of Java classes with static methods, called through JNI. Each argument is
// boxed (Integer, Float, Boolean, String), so a host method is found by its name and
// those boxed parameter types; its return type says how the answer is read (nothing, a
// boolean, an integer, or an object whose public fields become a HostObject). Method
// ids are looked up on first use and kept.
//
// A Java exception thrown by a host method is caught, logged with the method's name,
// cleared, and raised as HostCallError: the engine operation that made the call stops,
// and no exception is left pending for the JVM. Calls may come from any thread; one the
// JVM does not know is attached first.
class JniHostChannel : public HostChannel {
 public:
  struct HostClass {
    std::string engineName;  // the name the engine calls: "HostEditCallback"
    std::string javaName;    // fully qualified: "com.example.app.HostEditCallback"
  };
  struct Settings {
    std::vector<HostClass> classes;
    std::string renderPlugin;  // the host's native library with "GetRenderEventFunc"
  };

  // Finds every class on the calling thread, which must see the app's classes (on
  // Android: a thread that came from Java). Null, with the reason logged, when a class is
  // missing; nothing is left pending in `env`.
  static std::unique_ptr<JniHostChannel> Create(JNIEnv* env, const Settings& settings);
  ~JniHostChannel() override;

  HostResult Call(std::string_view className, std::string_view methodName,
                  std::span<const HostValue> args) override;
  void RenderEvent(int32_t eventId) override { plugin_.Issue(eventId); }

 private:
  enum class Answer { Nothing, Bool, BoxedBool, Int, BoxedInt, Object };
  struct Method {
    jmethodID id;
    Answer answer;
  };
  struct BoundClass {
    jclass cls;  // global reference
    std::map<std::string, Method, std::less<>> methods;  // by name and boxed parameters
  };

  JniHostChannel(JavaVM* vm, std::unique_ptr<JavaTypes> types, std::string renderPlugin)
      : vm_(vm), types_(std::move(types)), plugin_(std::move(renderPlugin)) {}
  const Method& FindMethod(JNIEnv* env, BoundClass& bound, const std::string& call,
                           std::span<const HostValue> args);
  Answer AnswerOf(JNIEnv* env, jclass returnType) const;
  HostResult Invoke(JNIEnv* env, jclass cls, const Method& method, const jvalue* args,
                    const std::string& call);

  JavaVM* vm_;
  std::unique_ptr<JavaTypes> types_;
  std::map<std::string, BoundClass, std::less<>> classes_;  // by engine name
  RenderPlugin plugin_;
};

}  // namespace vesk::jni
