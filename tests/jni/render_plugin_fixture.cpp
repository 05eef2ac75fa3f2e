// A host's rendering plug-in, as an app ships it next to the engine: a native library
// exporting GetRenderEventFunc. Its handler reports each event to the Java test
// (RenderPlugin.onRenderEvent), so calls and events land in one ordered record.
#include <jni.h>

namespace {

JavaVM* vm = nullptr;
jclass plugin = nullptr;
jmethodID onRenderEvent = nullptr;

void HandleRenderEvent(int eventId) {
  void* env = nullptr;
  if (vm == nullptr || vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return;
  auto* jni = static_cast<JNIEnv*>(env);
  jni->CallStaticVoidMethod(plugin, onRenderEvent, static_cast<jint>(eventId));
  if (jni->ExceptionCheck()) jni->ExceptionClear();
}

}  // namespace

extern "C" {

// The class is looked up here, on the thread that loads the library, whose class loader
// sees the test's classes.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* javaVm, void*) {
  void* env = nullptr;
  if (javaVm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
  auto* jni = static_cast<JNIEnv*>(env);
  jclass local = jni->FindClass("org/vesk/edit/test/RenderPlugin");
  if (local == nullptr) return JNI_ERR;
  plugin = static_cast<jclass>(jni->NewGlobalRef(local));
  onRenderEvent = jni->GetStaticMethodID(plugin, "onRenderEvent", "(I)V");
  if (onRenderEvent == nullptr) return JNI_ERR;
  vm = javaVm;
  return JNI_VERSION_1_6;
}

JNIEXPORT void (*GetRenderEventFunc())(int) { return &HandleRenderEvent; }

}  // extern "C"
