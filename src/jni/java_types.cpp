/*
 * Looks up the Java classes and method ids the bridge needs, and boxes engine values as Java
 * objects. Load runs its lookups through one Finder, which does nothing more after its first
 * failure, so the result is tested once at the end. Classes are kept as global references because
 * local ones end with their frame or native call, and Release gives them back. Box, BoxClass and
 * BoxName must agree on each kind of value, since a method is looked up by BoxClass and called
 * with what Box made.
 */
#include "jni/java_types.h"

#include <type_traits>
#include <variant>

#include "jni/jni_env.h"
#include "jni/jni_strings.h"

namespace vesk::jni {
namespace {

// Looks up classes and members, remembering the first failure.
class Finder {
 public:
  explicit Finder(JNIEnv* env) : env_(env) {}

  // Swaps the local reference from FindClass for a global one, which the caller has to delete.
  // Names use slashes; an array class goes by its descriptor, such as "[F" for float[].
  jclass Class(const char* name) {
    if (failed()) return nullptr;
    jclass local = env_->FindClass(name);
    if (!Check(name)) return nullptr;
    auto global = static_cast<jclass>(env_->NewGlobalRef(local));
    env_->DeleteLocalRef(local);
    return global;
  }
  // The class object of a primitive type, from its box's static field TYPE.
  jclass PrimitiveType(jclass box, const char* what) {
    // FindClass cannot name a primitive type, hence the detour through the box.
    if (failed() || box == nullptr) return nullptr;
    const jfieldID type = env_->GetStaticFieldID(box, "TYPE", "Ljava/lang/Class;");
    if (!Check(what)) return nullptr;
    jobject local = env_->GetStaticObjectField(box, type);
    if (!Check(what)) return nullptr;
    auto global = static_cast<jclass>(env_->NewGlobalRef(local));
    env_->DeleteLocalRef(local);
    return global;
  }
  // A missing method leaves a NoSuchMethodError pending; Check clears and records it, so the
  // caller gets null and later JNI calls can run.
  jmethodID Method(jclass owner, const char* name, const char* signature) {
    if (failed() || owner == nullptr) return nullptr;
    const jmethodID id = env_->GetMethodID(owner, name, signature);
    return Check(name) ? id : nullptr;
  }
  jmethodID StaticMethod(jclass owner, const char* name, const char* signature) {
    if (failed() || owner == nullptr) return nullptr;
    const jmethodID id = env_->GetStaticMethodID(owner, name, signature);
    return Check(name) ? id : nullptr;
  }

  // The error text doubles as the failure flag. It is never empty after a failure, because Check
  // puts the name looked up in front of the Java text.
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  bool Check(const char* what) {
    const std::string thrown = TakePendingException(env_);
    if (thrown.empty()) return true;
    error_ = std::string(what) + ": " + thrown;
    return false;
  }

  JNIEnv* env_;
  std::string error_;
};

}  // namespace

std::unique_ptr<JavaTypes> JavaTypes::Load(JNIEnv* env, std::string* error) {
  auto types = std::make_unique<JavaTypes>();
  JavaTypes& t = *types;
  Finder find(env);
  t.classClass = find.Class("java/lang/Class");
  t.integerClass = find.Class("java/lang/Integer");
  t.floatClass = find.Class("java/lang/Float");
  t.booleanClass = find.Class("java/lang/Boolean");
  t.stringClass = find.Class("java/lang/String");
  t.floatArrayClass = find.Class("[F");
  // Owners must be looked up before anything taken from them: a null owner gives null without
  // recording an error, so a wrong order would not show in failed().
  t.intType = find.PrimitiveType(t.integerClass, "int.class");
  t.floatType = find.PrimitiveType(t.floatClass, "float.class");
  t.booleanType = find.PrimitiveType(t.booleanClass, "boolean.class");
  jclass voidBox = find.Class("java/lang/Void");
  t.voidType = find.PrimitiveType(voidBox, "void.class");

  t.integerValueOf = find.StaticMethod(t.integerClass, "valueOf", "(I)Ljava/lang/Integer;");
  t.floatValueOf = find.StaticMethod(t.floatClass, "valueOf", "(F)Ljava/lang/Float;");
  t.booleanValueOf = find.StaticMethod(t.booleanClass, "valueOf", "(Z)Ljava/lang/Boolean;");
  t.intValue = find.Method(t.integerClass, "intValue", "()I");
  t.floatValue = find.Method(t.floatClass, "floatValue", "()F");
  t.booleanValue = find.Method(t.booleanClass, "booleanValue", "()Z");

  t.classGetMethod = find.Method(t.classClass, "getMethod",
                                 "(Ljava/lang/String;[Ljava/lang/Class;)Ljava/lang/reflect/Method;");
  t.classGetFields = find.Method(t.classClass, "getFields", "()[Ljava/lang/reflect/Field;");
  t.classIsPrimitive = find.Method(t.classClass, "isPrimitive", "()Z");
  t.classIsArray = find.Method(t.classClass, "isArray", "()Z");
  jclass member = find.Class("java/lang/reflect/Member");
  // Both Method and Field implement Member, so these two ids serve either kind of reflected
  // object.
  t.memberGetModifiers = find.Method(member, "getModifiers", "()I");
  t.memberGetName = find.Method(member, "getName", "()Ljava/lang/String;");
  jclass method = find.Class("java/lang/reflect/Method");
  t.methodGetReturnType = find.Method(method, "getReturnType", "()Ljava/lang/Class;");
  jclass field = find.Class("java/lang/reflect/Field");
  t.fieldGetType = find.Method(field, "getType", "()Ljava/lang/Class;");

  // Method and field ids stay valid while their classes are loaded, and these never unload.
  for (jclass helper : {voidBox, member, method, field}) {
    if (helper) env->DeleteGlobalRef(helper);
  }
  // A failed load may already hold global references: if the second lookup fails, java/lang/Class
  // is still held. Release frees those and skips the nulls.
  if (find.failed()) {
    if (error) *error = find.error();
    types->Release(env);
    return nullptr;
  }
  return types;
}

// Nulling each reference makes a second call harmless. A class reference added to JavaTypes has to
// join this list; method ids are not references and need no release.
void JavaTypes::Release(JNIEnv* env) {
  for (jclass* ref : {&classClass, &integerClass, &floatClass, &booleanClass, &stringClass,
                      &floatArrayClass, &intType, &floatType, &booleanType, &voidType}) {
    if (*ref) env->DeleteGlobalRef(*ref);
    *ref = nullptr;
  }
}

// If valueOf throws, the Java exception stays pending, so the caller has to check for it before
// using the result.
jobject JavaTypes::Box(JNIEnv* env, const HostValue& value) const {
  return std::visit(
      [&](const auto& v) -> jobject {
        using T = std::decay_t<decltype(v)>;
        // The text branch has no use for `arg`, hence the attribute. A jvalue is a union, so each
        // branch sets the one member that matches valueOf's parameter.
        [[maybe_unused]] jvalue arg{};
        if constexpr (std::is_same_v<T, int32_t>) {
          arg.i = v;
          return env->CallStaticObjectMethodA(integerClass, integerValueOf, &arg);
        } else if constexpr (std::is_same_v<T, float>) {
          arg.f = v;
          return env->CallStaticObjectMethodA(floatClass, floatValueOf, &arg);
        } else if constexpr (std::is_same_v<T, bool>) {
          arg.z = v ? JNI_TRUE : JNI_FALSE;
          return env->CallStaticObjectMethodA(booleanClass, booleanValueOf, &arg);
        } else {
          return NewJavaString(env, v);
        }
      },
      value);
}

// Goes by position in the variant while Box goes by type. If float and bool swapped places in
// HostValue, a float would be looked up as Boolean but passed as a Float.
jclass JavaTypes::BoxClass(const HostValue& value) const {
  switch (value.index()) {
    case 0: return integerClass;
    case 1: return floatClass;
    case 2: return booleanClass;
    default: return stringClass;
  }
}

// The names also enter the key a found method is cached under, so each kind needs its own:
// otherwise overloads for Integer and Float would share one entry.
const char* JavaTypes::BoxName(const HostValue& value) {
  switch (value.index()) {
    case 0: return "Integer";
    case 1: return "Float";
    case 2: return "Boolean";
    default: return "String";
  }
}

}  // namespace vesk::jni
