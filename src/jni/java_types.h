#pragma once

#include <jni.h>

#include <memory>
#include <string>

#include "platform/host/host_value.h"

namespace vesk::jni {

// The classes and methods of the Java platform the bridge needs (boxing and
// reflection), looked up once per channel and held as global references.
class JavaTypes {
 public:
  // Null, with the Java failure in `error`, when the JVM lacks one of them.
  static std::unique_ptr<JavaTypes> Load(JNIEnv* env, std::string* error);
  // Deletes the global references; call before dropping the object.
  void Release(JNIEnv* env);

  // A boxed Integer, Float or Boolean, or a String: a new local reference.
  jobject Box(JNIEnv* env, const HostValue& value) const;
  // The Java class a boxed argument of this kind has.
  jclass BoxClass(const HostValue& value) const;
  // "Integer", "Float", "Boolean" or "String", for messages.
  static const char* BoxName(const HostValue& value);

  jclass classClass = nullptr;
  jclass integerClass = nullptr;
  jclass floatClass = nullptr;
  jclass booleanClass = nullptr;
  jclass stringClass = nullptr;
  jclass floatArrayClass = nullptr;
  // The primitive types' class objects (int.class, ...).
  jclass intType = nullptr;
  jclass floatType = nullptr;
  jclass booleanType = nullptr;
  jclass voidType = nullptr;

  jmethodID integerValueOf = nullptr;
  jmethodID floatValueOf = nullptr;
  jmethodID booleanValueOf = nullptr;
  jmethodID intValue = nullptr;
  jmethodID floatValue = nullptr;
  jmethodID booleanValue = nullptr;

  jmethodID classGetMethod = nullptr;  // Class.getMethod(String, Class...)
  jmethodID classGetFields = nullptr;  // Class.getFields(): public fields, inherited ones too
  jmethodID classIsPrimitive = nullptr;
  jmethodID classIsArray = nullptr;
  jmethodID memberGetModifiers = nullptr;
  jmethodID memberGetName = nullptr;
  jmethodID methodGetReturnType = nullptr;
  jmethodID fieldGetType = nullptr;
};

}  // namespace vesk::jni
