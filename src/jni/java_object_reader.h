#pragma once

#include <jni.h>

#include <string_view>

#include "jni/java_types.h"
#include "platform/host/host_object.h"

namespace vesk::jni {

// Copies the public instance fields of an object a host method returned into a
// HostObject, by name: int, float and boolean (and their boxes), String, float[] and
// nested objects. Null fields are left out, as are fields of other types. Raises
// HostCallError naming `call` when objects nest deeper than a face record ever does (a
// cycle), a float array is larger than any host answer may be, or the JVM fails.
HostObject ReadJavaObject(JNIEnv* env, const JavaTypes& types, jobject object,
                          std::string_view call);

}  // namespace vesk::jni
