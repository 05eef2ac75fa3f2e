// The C API: no C++ exception crosses it, and every pointer argument is checked.
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "engine/c_api_channel.h"
#include "engine/engine.h"
#include "platform/gl/objects.h"
#include "platform/host/c_host_channel.h"
#include "platform/log/log.h"
#include "vesk/vesk_engine.h"

// The handle that the C side holds; it owns the engine. CreateEngineHandle makes one only around
// an engine that exists, so the functions below test the handle and not the pointer inside.
struct vesk_engine {
  std::unique_ptr<vesk::Engine> engine;
};

namespace {

// Returns what body returns, or logs the exception and returns onFailure. The fallback has the
// body's own return type, which cannot be void, so bodies without a result return a 0 that nobody
// reads.
template <class F>
auto Guarded(const char* what, F&& body, decltype(body()) onFailure) -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception& e) {
    vesk::log::error(std::string(what) + " failed: " + e.what());
  } catch (...) {
    vesk::log::error(std::string(what) + " failed");
  }
  return onFailure;
}

// A std::string must not be built from a null pointer, so a directory left unset becomes an empty
// string.
std::string OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

namespace vesk {

// Guards itself because it is also called directly, not only through vesk_engine_create. When it
// is nested there, an exception is caught and logged here, and the outer guard covers only the
// making of the channel.
vesk_engine* CreateEngineHandle(const vesk_config* config, std::unique_ptr<HostChannel> host) {
  return Guarded("vesk_engine_create", [&]() -> vesk_engine* {
    // A null config is allowed and keeps the defaults of EngineConfig. The size is compared before
    // any other field is read, because a caller built with another layout would have its fields
    // misread.
    if (config != nullptr && config->struct_size != sizeof(vesk_config)) {
      log::error("vesk_engine_create: vesk_config.struct_size is " + std::to_string(config->struct_size) +
                 ", this library's vesk_config has " + std::to_string(sizeof(vesk_config)) +
                 " bytes; fill it with vesk_config_init. No engine created");
      return nullptr;
    }
    EngineConfig engineConfig;
    if (config != nullptr) {
      engineConfig.adoptCurrentContext = config->adopt_current_context != 0;
      engineConfig.desktopEditor = config->desktop_editor != 0;
      engineConfig.folders.persistentDataPath = OrEmpty(config->persistent_data_dir);
      engineConfig.folders.temporaryCachePath = OrEmpty(config->temporary_cache_dir);
      engineConfig.folders.streamingAssetsPath = OrEmpty(config->streaming_assets_dir);
      engineConfig.resourceOverrideDirectory = OrEmpty(config->resource_override_dir);
      engineConfig.maxImagePixels = config->max_image_pixels;
    }
    auto engine = Engine::Create(engineConfig, std::move(host));
    if (!engine) return nullptr;
    return new vesk_engine{std::move(engine)};
  }, nullptr);
}

}  // namespace vesk

extern "C" {

// Resets every field to its default, so it has to be called before the caller fills in its own
// values.
void vesk_config_init(vesk_config* config) {
  if (config == nullptr) return;
  *config = vesk_config{};
  config->struct_size = sizeof(vesk_config);
}

vesk_engine* vesk_engine_create(const vesk_config* config, const vesk_host_channel* host) {
  return Guarded("vesk_engine_create", [&]() -> vesk_engine* {
    std::unique_ptr<vesk::HostChannel> channel;
    if (host != nullptr) channel = std::make_unique<vesk::CHostChannel>(*host);
    return vesk::CreateEngineHandle(config, std::move(channel));
  }, nullptr);
}

void vesk_engine_destroy(vesk_engine* engine) {
  // Deleting a null handle does nothing, so no check is needed.
  Guarded("vesk_engine_destroy", [&] { delete engine; return 0; }, 0);
}

// A null argument sends a message without an argument, which is kept apart from an empty string.
// Null names, a message that PostMessage turns down and an exception all give -1.
int vesk_engine_send_message(vesk_engine* engine, const char* object, const char* method,
                             const char* argument) {
  if (engine == nullptr || object == nullptr || method == nullptr) return -1;
  return Guarded("vesk_engine_send_message", [&] {
    const std::optional<std::string> text =
        argument ? std::optional<std::string>(argument) : std::nullopt;
    return engine->engine->PostMessage(object, method, text) ? 0 : -1;
  }, -1);
}

void vesk_engine_run_frame(vesk_engine* engine, double unscaled_time) {
  if (engine == nullptr) return;
  Guarded("vesk_engine_run_frame", [&] { engine->engine->RunFrame(unscaled_time); return 0; }, 0);
}

void vesk_engine_set_screen_size(vesk_engine* engine, int width, int height) {
  if (engine == nullptr) return;
  Guarded("vesk_engine_set_screen_size", [&] {
    engine->engine->SetScreenSize(width, height);
    return 0;
  }, 0);
}

void vesk_engine_touch(vesk_engine* engine, int finger_id, int phase, float x, float y) {
  if (engine == nullptr) return;
  Guarded("vesk_engine_touch", [&] {
    engine->engine->Touch(finger_id, phase, {x, y});
    return 0;
  }, 0);
}

// With a null engine the result is 0 and width and height are not written; otherwise either
// pointer may be null if that value is not wanted.
uint32_t vesk_engine_view_texture(vesk_engine* engine, int* width, int* height) {
  if (engine == nullptr) return 0;
  const vesk::Engine::ViewTexture view = engine->engine->view();
  if (width != nullptr) *width = view.width;
  if (height != nullptr) *height = view.height;
  return view.id;
}

int64_t vesk_engine_gl_objects(const vesk_engine* engine) {
  return engine != nullptr ? engine->engine->liveGlObjects() : 0;
}

// Takes no handle, so the count can still be asked for after vesk_engine_destroy.
int64_t vesk_engine_live_gl_objects(void) {
  const vesk::gl::LiveCounts counts = vesk::gl::LiveObjects();
  return counts.total();
}

}  // extern "C"
