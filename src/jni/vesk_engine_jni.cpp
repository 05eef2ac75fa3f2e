// The native side of org.vesk.edit.VeskEngine: each method forwards to the C API, so the
// Java API keeps its checks and threading rules. A Java handle is the vesk_engine
// pointer; 0 stands for none, which the C API ignores.
#include <jni.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/c_api_channel.h"
#include "jni/jni_host_channel.h"
#include "jni/jni_strings.h"
#include "vesk/vesk_engine.h"

namespace {

// Goes through intptr_t so the 64-bit jlong narrows to pointer size where pointers are 32 bits
// wide. A handle of 0 gives a null pointer.
vesk_engine* Engine(jlong handle) {
  return reinterpret_cast<vesk_engine*>(static_cast<intptr_t>(handle));
}

// Keeps null apart from empty, which ToUtf8 alone would merge: a null string gives nullopt, ""
// gives an empty string.
std::optional<std::string> OptionalText(JNIEnv* env, jstring text) {
  if (text == nullptr) return std::nullopt;
  return vesk::jni::ToUtf8(env, text);
}

// The pointer belongs to the optional passed in, so that optional has to be a named variable that
// outlives the use of the pointer.
const char* OrNull(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_org_vesk_edit_VeskEngine_nativeCreate(
    JNIEnv* env, jclass, jboolean adoptCurrentContext, jboolean desktopEditor,
    jstring persistentDataDir, jstring temporaryCacheDir, jstring streamingAssetsDir,
    jstring resourceOverrideDir, jlong maxImagePixels, jstring editCallbackClass,
    jstring methodCallbackClass, jstring renderPlugin) {
  // These stay in locals because config holds bare pointers into them; they have to live until
  // CreateEngineHandle has returned.
  const auto persistent = OptionalText(env, persistentDataDir);
  const auto cache = OptionalText(env, temporaryCacheDir);
  const auto streaming = OptionalText(env, streamingAssetsDir);
  const auto resources = OptionalText(env, resourceOverrideDir);

  vesk_config config;
  // Comes before the assignments, which then override whatever it put in those fields.
  vesk_config_init(&config);
  config.adopt_current_context = adoptCurrentContext == JNI_TRUE;
  config.desktop_editor = desktopEditor == JNI_TRUE;
  config.persistent_data_dir = OrNull(persistent);
  config.temporary_cache_dir = OrNull(cache);
  config.streaming_assets_dir = OrNull(streaming);
  config.resource_override_dir = OrNull(resources);
  config.max_image_pixels = maxImagePixels;

  vesk::jni::JniHostChannel::Settings settings;
  // A null class name arrives here as an empty string, unlike the directories above, which stay
  // null. The same holds for the render plug-in name.
  settings.classes = {{"HostEditCallback", vesk::jni::ToUtf8(env, editCallbackClass)},
                      {"HostMethodCallback", vesk::jni::ToUtf8(env, methodCallbackClass)}};
  settings.renderPlugin = vesk::jni::ToUtf8(env, renderPlugin);
  auto channel = vesk::jni::JniHostChannel::Create(env, settings);
  // Without a channel no engine is created, and Java gets the handle that stands for none.
  if (!channel) return 0;
  return static_cast<jlong>(
      reinterpret_cast<intptr_t>(vesk::CreateEngineHandle(&config, std::move(channel))));
}

// The handle comes by value, so the Java side keeps its number after this call and has to forget
// it itself.
JNIEXPORT void JNICALL Java_org_vesk_edit_VeskEngine_nativeDestroy(JNIEnv*, jclass,
                                                                   jlong engine) {
  vesk_engine_destroy(Engine(engine));
}

JNIEXPORT jboolean JNICALL Java_org_vesk_edit_VeskEngine_nativeSendMessage(
    JNIEnv* env, jclass, jlong engine, jstring object, jstring method, jstring argument) {
  const auto objectText = OptionalText(env, object);
  const auto methodText = OptionalText(env, method);
  const auto argumentText = OptionalText(env, argument);
  // The C call reports success as 0, so the result is turned round: 0 becomes JNI_TRUE, other
  // values JNI_FALSE. Null texts are passed on as null, not as "".
  return vesk_engine_send_message(Engine(engine), OrNull(objectText), OrNull(methodText),
                                  OrNull(argumentText)) == 0
             ? JNI_TRUE
             : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_org_vesk_edit_VeskEngine_nativeRunFrame(JNIEnv*, jclass,
                                                                    jlong engine,
                                                                    jdouble unscaledTime) {
  vesk_engine_run_frame(Engine(engine), unscaledTime);
}

JNIEXPORT void JNICALL Java_org_vesk_edit_VeskEngine_nativeSetScreenSize(JNIEnv*, jclass,
                                                                         jlong engine,
                                                                         jint width,
                                                                         jint height) {
  vesk_engine_set_screen_size(Engine(engine), width, height);
}

JNIEXPORT void JNICALL Java_org_vesk_edit_VeskEngine_nativeTouch(JNIEnv*, jclass, jlong engine,
                                                                 jint fingerId, jint phase,
                                                                 jfloat x, jfloat y) {
  // The phase goes through as a bare number, so the Java side has to use the numbering of the C
  // API.
  vesk_engine_touch(Engine(engine), fingerId, phase, x, y);
}

// Fills size[0], size[1] with the view's width and height when the array has room.
JNIEXPORT jint JNICALL Java_org_vesk_edit_VeskEngine_nativeViewTexture(JNIEnv* env, jclass,
                                                                       jlong engine,
                                                                       jintArray size) {
  // Start at 0 so the array gets defined values when the call writes none, as with a handle of 0.
  int width = 0;
  int height = 0;
  const uint32_t id = vesk_engine_view_texture(Engine(engine), &width, &height);
  // A null or too short array is not an error: the caller still gets the id. The length test also
  // keeps SetIntArrayRegion from raising an out-of-bounds exception. In a longer array the
  // elements from index 2 on stay as they were.
  if (size != nullptr && env->GetArrayLength(size) >= 2) {
    const jint values[2] = {width, height};
    env->SetIntArrayRegion(size, 0, 2, values);
  }
  // Java has no unsigned int, so an id above 0x7FFFFFFF would show up there as a negative number
  // with the same bits.
  return static_cast<jint>(id);
}

JNIEXPORT jlong JNICALL Java_org_vesk_edit_VeskEngine_nativeGlObjects(JNIEnv*, jclass,
                                                                      jlong engine) {
  return static_cast<jlong>(vesk_engine_gl_objects(Engine(engine)));
}

// Takes no handle, so it can be asked without an engine, for instance after nativeDestroy.
JNIEXPORT jlong JNICALL Java_org_vesk_edit_VeskEngine_nativeLiveGlObjects(JNIEnv*, jclass) {
  return static_cast<jlong>(vesk_engine_live_gl_objects());
}

}  // extern "C"
