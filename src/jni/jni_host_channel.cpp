/*
 * Calls static Java methods by name for the engine. Create binds the host classes as global
 * references; Call then finds the class, gets the thread's environment, has FindMethod supply the
 * method, boxes the arguments and passes them to Invoke, which converts the answer. Each class
 * keeps the methods found so far, so reflection runs only on the first use of a name with given
 * parameter types. Java exceptions are taken out of the JVM and raised as HostCallError.
 */
#include "jni/jni_host_channel.h"

#include <algorithm>

#include "jni/java_object_reader.h"
#include "jni/jni_env.h"
#include "jni/jni_strings.h"
#include "platform/host/host_call_error.h"
#include "platform/log/log.h"

namespace vesk::jni {
namespace {

constexpr jint kStatic = 0x0008;  // java.lang.reflect.Modifier.STATIC

// "(Integer, Float)": the boxed parameter list a host method is looked up by.
std::string Parameters(std::span<const HostValue> args) {
  std::string text = "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) text += ", ";
    text += JavaTypes::BoxName(args[i]);
  }
  return text + ")";
}

}  // namespace

std::unique_ptr<JniHostChannel> JniHostChannel::Create(JNIEnv* env, const Settings& settings) {
  // The VM is kept instead of `env`, because a JNIEnv belongs to one thread and calls may come
  // from others.
  JavaVM* vm = nullptr;
  if (env->GetJavaVM(&vm) != JNI_OK) {
    log::error("host: no Java VM behind this JNI environment");
    return nullptr;
  }
  std::string error;
  std::unique_ptr<JavaTypes> types = JavaTypes::Load(env, &error);
  if (!types) {
    log::error("host: the Java platform classes are not usable: " + error);
    return nullptr;
  }
  // The channel owns the types before any class is bound, so a return from the loop below frees
  // them through the destructor. The constructor is private, which rules out make_unique.
  std::unique_ptr<JniHostChannel> channel(
      new JniHostChannel(vm, std::move(types), settings.renderPlugin));
  for (const HostClass& host : settings.classes) {
    // A class without a Java name stays unbound and does not fail Create; calling it later raises
    // "no such host class".
    if (host.javaName.empty()) continue;
    std::string binaryName = host.javaName;
    // FindClass wants slashes: "com.example.app.HostEditCallback" becomes
    // "com/example/app/HostEditCallback".
    std::replace(binaryName.begin(), binaryName.end(), '.', '/');
    jclass local = env->FindClass(binaryName.c_str());
    const std::string thrown = TakePendingException(env);
    if (local == nullptr || !thrown.empty()) {
      log::error("host: class " + host.javaName + " (" + host.engineName +
                 ") not found: " + (thrown.empty() ? "no such class" : thrown));
      return nullptr;  // the destructor releases what was bound so far
    }
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    auto [it, added] = channel->classes_.try_emplace(host.engineName, BoundClass{global, {}});
    // When an engine name comes twice, the later class wins, and the earlier global reference is
    // deleted before it is overwritten.
    if (!added) {
      env->DeleteGlobalRef(it->second.cls);
      it->second = BoundClass{global, {}};
    }
  }
  return channel;
}

JniHostChannel::~JniHostChannel() {
  // The destroying thread may be unknown to the JVM; it is attached here, since deleting
  // references needs an environment.
  JNIEnv* env = CurrentEnv(vm_);
  if (env == nullptr) return;  // the JVM is gone; so are its references
  for (auto& [name, bound] : classes_) env->DeleteGlobalRef(bound.cls);
  types_->Release(env);
}

HostResult JniHostChannel::Call(std::string_view className, std::string_view methodName,
                                std::span<const HostValue> args) {
  const std::string call = std::string(className) + "." + std::string(methodName);
  const auto bound = classes_.find(className);
  if (bound == classes_.end()) throw HostCallError(call + ": no such host class");
  JNIEnv* env = CurrentEnv(vm_);
  if (env == nullptr) throw HostCallError(call + ": this thread cannot join the Java VM");

  // Keeps the boxed arguments and the answer object alive until Invoke has read them. Three
  // arguments reserve room for 11 references.
  const LocalFrame frame(env, static_cast<jint>(args.size()) + 8);
  // Raises the OutOfMemoryError of a failed frame, and also any exception that was already pending
  // on this thread.
  RaiseIfThrown(env, call);
  // A std::map does not move its elements, so the reference holds even when further methods are
  // added.
  const Method& method = FindMethod(env, bound->second, call, args);
  std::vector<jvalue> values(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    // Every parameter is a boxed object, so `l` is the right union member for numbers too.
    values[i].l = types_->Box(env, args[i]);
    RaiseIfThrown(env, call + ": cannot box an argument");
  }
  return Invoke(env, bound->second.cls, method, values.data(), call);
}

const JniHostChannel::Method& JniHostChannel::FindMethod(JNIEnv* env, BoundClass& bound,
                                                         const std::string& call,
                                                         std::span<const HostValue> args) {
  const std::string parameters = Parameters(args);
  // For "HostEditCallback.show" with an int and a float the key is "show(Integer, Float)", which
  // keeps overloads apart. The cut is at the first dot, so an engine class name must not contain
  // one.
  const std::string key = call.substr(call.find('.') + 1) + parameters;
  if (const auto known = bound.methods.find(key); known != bound.methods.end()) {
    return known->second;
  }
  // A second frame for the first lookup only: it drops the reflection objects, while the method id
  // is not a reference and outlives it.
  const LocalFrame frame(env, static_cast<jint>(args.size()) + 8);
  RaiseIfThrown(env, call + parameters);
  jobjectArray types = env->NewObjectArray(static_cast<jsize>(args.size()), types_->classClass,
                                           nullptr);
  for (size_t i = 0; types && i < args.size(); ++i) {
    // getMethod compares parameter types exactly, with no unboxing or widening: a host method
    // declared with int or Object is not found for an Integer argument.
    env->SetObjectArrayElement(types, static_cast<jsize>(i), types_->BoxClass(args[i]));
  }
  // Cuts the key at the bracket, so "show(Integer, Float)" gives "show" again.
  jstring name = NewJavaString(env, key.substr(0, key.find('(')));
  jobject reflected = nullptr;
  if (types && name) reflected = env->CallObjectMethod(bound.cls, types_->classGetMethod, name, types);
  const std::string thrown = TakePendingException(env);
  if (!thrown.empty() || reflected == nullptr) {
    throw HostCallError(call + parameters + ": no such public method (" + thrown + ")");
  }
  const jint modifiers = env->CallIntMethod(reflected, types_->memberGetModifiers);
  RaiseIfThrown(env, call + parameters);
  // The id is later used with the CallStatic functions, which an instance method's id would not
  // fit.
  if (!(modifiers & kStatic)) throw HostCallError(call + parameters + ": the method is not static");
  auto returnType = static_cast<jclass>(env->CallObjectMethod(reflected, types_->methodGetReturnType));
  RaiseIfThrown(env, call + parameters);
  const Answer answer = AnswerOf(env, returnType);
  const jboolean primitive = env->CallBooleanMethod(returnType, types_->classIsPrimitive);
  RaiseIfThrown(env, call + parameters);
  // AnswerOf falls back to Object, so a long, float or double return type arrives here as Object.
  // Calling it as an object method would take a number for a reference.
  if (answer == Answer::Object && primitive == JNI_TRUE) {
    throw HostCallError(call + parameters + ": returns a primitive the engine cannot read");
  }
  const jmethodID id = env->FromReflectedMethod(reflected);
  // Only a method that passed the checks above is stored, so a failed lookup is tried again on the
  // next call.
  return bound.methods.emplace(key, Method{id, answer}).first->second;
}

JniHostChannel::Answer JniHostChannel::AnswerOf(JNIEnv* env, jclass returnType) const {
  // Two references to one class may differ in value, so they are compared with IsSameObject, not
  // ==.
  const auto is = [&](jclass type) { return env->IsSameObject(returnType, type) == JNI_TRUE; };
  if (is(types_->voidType)) return Answer::Nothing;
  if (is(types_->booleanType)) return Answer::Bool;
  if (is(types_->intType)) return Answer::Int;
  if (is(types_->booleanClass)) return Answer::BoxedBool;
  if (is(types_->integerClass)) return Answer::BoxedInt;
  return Answer::Object;
}

// JNI has a separate call for each kind of return type. The boxed kinds share the object call and
// are unboxed in the second switch.
HostResult JniHostChannel::Invoke(JNIEnv* env, jclass cls, const Method& method,
                                  const jvalue* args, const std::string& call) {
  HostResult result;
  jobject object = nullptr;
  switch (method.answer) {
    case Answer::Nothing:
      env->CallStaticVoidMethodA(cls, method.id, args);
      break;
    case Answer::Bool:
      result = HostResult::Bool(env->CallStaticBooleanMethodA(cls, method.id, args) == JNI_TRUE);
      break;
    case Answer::Int:
      result = HostResult::Int(env->CallStaticIntMethodA(cls, method.id, args));
      break;
    default:
      object = env->CallStaticObjectMethodA(cls, method.id, args);
      break;
  }
  // Taken before the result is used, since the value of a call that threw means nothing.
  const std::string thrown = TakePendingException(env);
  if (!thrown.empty()) {
    const std::string what = call + " threw " + thrown;
    log::error("host: " + what);
    throw HostCallError(what);
  }
  // A primitive boolean or int leaves here too, with the result set above, because `object` stays
  // null for them.
  if (object == nullptr) return result;  // a void method, or a null answer: nothing
  switch (method.answer) {
    case Answer::BoxedBool: {
      const jboolean value = env->CallBooleanMethod(object, types_->booleanValue);
      RaiseIfThrown(env, call);
      return HostResult::Bool(value == JNI_TRUE);
    }
    case Answer::BoxedInt: {
      const jint value = env->CallIntMethod(object, types_->intValue);
      RaiseIfThrown(env, call);
      return HostResult::Int(value);
    }
    default:
      return HostResult::Object(ReadJavaObject(env, *types_, object, call));
  }
}

}  // namespace vesk::jni
