/*
 * Walks a Java object by reflection and copies its public instance fields into a HostObject. Read
 * lists the fields, ReadField picks a JNI getter by the declared type, and ReadReference handles
 * non-primitive values, going back to Read one level deeper for nested objects. Calls into Java
 * methods are followed by Check, because most JNI functions must not run with an exception
 * pending. A failure at any depth abandons the whole answer, so no partly filled object is
 * returned.
 */
#include "jni/java_object_reader.h"

#include <string>
#include <vector>

#include "jni/jni_env.h"
#include "jni/jni_strings.h"
#include "platform/host/host_call_error.h"
#include "vesk/vesk_host.h"

namespace vesk::jni {
namespace {

// The root is depth 0 and the test is `depth > 8`, so nine levels are read, 0 to 8, and a tenth
// raises. This alone ends a cycle, since visited objects are not remembered.
constexpr int kMaxDepth = 8;
constexpr jint kStatic = 0x0008;  // java.lang.reflect.Modifier.STATIC

// Holds the environment, the types and the call name without owning them, so a Reader must not
// outlive the call that made it or move to another thread.
class Reader {
 public:
  Reader(JNIEnv* env, const JavaTypes& types, std::string_view call)
      : env_(env), t_(types), call_(call) {}

  HostObject Read(jobject object, int depth) {
    if (depth > kMaxDepth) Fail("objects nest deeper than " + std::to_string(kMaxDepth));
    HostObject result;
    // Holds this level's class and field array, and is popped on return as well as when an
    // exception unwinds.
    const LocalFrame frame(env_);
    if (!frame.ok()) NoRoom();
    jclass cls = env_->GetObjectClass(object);
    auto fields = static_cast<jobjectArray>(env_->CallObjectMethod(cls, t_.classGetFields));
    Check("reading the fields of the answer");
    const jsize count = fields ? env_->GetArrayLength(fields) : 0;
    for (jsize i = 0; i < count; ++i) {
      // One frame per field, so a wide object does not pile up references.
      const LocalFrame fieldFrame(env_);
      if (!fieldFrame.ok()) NoRoom();
      ReadField(object, env_->GetObjectArrayElement(fields, i), depth, result);
    }
    return result;
  }

 private:
  void ReadField(jobject object, jobject field, int depth, HostObject& into) {
    const jint modifiers = env_->CallIntMethod(field, t_.memberGetModifiers);
    Check("a field's modifiers");
    // The getters below need the id of an instance field, so static ones must be left out first.
    if (modifiers & kStatic) return;
    auto nameText = static_cast<jstring>(env_->CallObjectMethod(field, t_.memberGetName));
    Check("a field's name");
    const std::string name = ToUtf8(env_, nameText);
    auto type = static_cast<jclass>(env_->CallObjectMethod(field, t_.fieldGetType));
    Check("the type of field " + name);
    const jfieldID id = env_->FromReflectedField(field);
    Check("field " + name);

    if (Is(type, t_.intType)) {
      into.SetInt(name, env_->GetIntField(object, id));
    } else if (Is(type, t_.floatType)) {
      into.SetFloat(name, env_->GetFloatField(object, id));
    } else if (Is(type, t_.booleanType)) {
      into.SetBool(name, env_->GetBooleanField(object, id) == JNI_TRUE);
    } else if (!IsTrue(env_->CallBooleanMethod(type, t_.classIsPrimitive), "field " + name)) {
      // long, double and the like are nothing the engine reads.
      if (jobject value = env_->GetObjectField(object, id)) ReadReference(name, type, value, depth, into);
    }
  }

  void ReadReference(const std::string& name, jclass type, jobject value, int depth,
                     HostObject& into) {
    const std::string what = "field " + name;
    // The declared type decides, not the value's own class: an Integer in a field declared Object
    // is read as a nested object, not as an int.
    if (Is(type, t_.stringClass)) {
      into.SetText(name, ToUtf8(env_, static_cast<jstring>(value)));
    } else if (Is(type, t_.floatArrayClass)) {
      const jsize length = env_->GetArrayLength(static_cast<jfloatArray>(value));
      // Tested before the vector is allocated; a length of exactly VESK_HOST_MAX_FLOATS still
      // passes.
      if (static_cast<size_t>(length) > VESK_HOST_MAX_FLOATS) {
        Fail(what + " holds " + std::to_string(length) + " floats, more than " +
             std::to_string(VESK_HOST_MAX_FLOATS));
      }
      std::vector<float> values(static_cast<size_t>(length));
      env_->GetFloatArrayRegion(static_cast<jfloatArray>(value), 0, length, values.data());
      into.SetFloatArray(name, std::move(values));
    } else if (Is(type, t_.integerClass)) {
      const jint v = env_->CallIntMethod(value, t_.intValue);
      Check(what);
      into.SetInt(name, v);
    } else if (Is(type, t_.floatClass)) {
      const jfloat v = env_->CallFloatMethod(value, t_.floatValue);
      Check(what);
      into.SetFloat(name, v);
    } else if (Is(type, t_.booleanClass)) {
      into.SetBool(name, IsTrue(env_->CallBooleanMethod(value, t_.booleanValue), what));
    } else if (!IsTrue(env_->CallBooleanMethod(type, t_.classIsArray), what)) {
      into.SetObject(name, Read(value, depth + 1));
    }
  }

  // The Java call has already run when its result arrives here; after an exception that result
  // means nothing, so Check comes first.
  bool IsTrue(jboolean value, const std::string& what) {
    Check(what);
    return value == JNI_TRUE;
  }
  bool Is(jclass a, jclass b) const { return env_->IsSameObject(a, b) == JNI_TRUE; }

  void Check(const std::string& what) {
    RaiseIfThrown(env_, std::string(call_) + ": the answer cannot be read: " + what);
  }
  // Check raises with the pending OutOfMemoryError's text; Fail covers the case where nothing is
  // pending, so this never returns.
  [[noreturn]] void NoRoom() {
    Check("no room for local references");
    Fail("no room for local references");
  }
  [[noreturn]] void Fail(const std::string& what) {
    throw HostCallError(std::string(call_) + ": the answer cannot be read: " + what);
  }

  JNIEnv* env_;
  const JavaTypes& t_;
  std::string_view call_;
};

}  // namespace

HostObject ReadJavaObject(JNIEnv* env, const JavaTypes& types, jobject object,
                          std::string_view call) {
  return Reader(env, types, call).Read(object, 0);
}

}  // namespace vesk::jni
