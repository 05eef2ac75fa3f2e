// A thin C++ wrapper over the C API (vesk_engine.h): ownership and overloads, nothing more.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "vesk/vesk_engine.h"

namespace vesk::api {

// The default configuration (own surfaceless context, default folders).
inline vesk_config DefaultConfig() {
  vesk_config config;
  vesk_config_init(&config);
  return config;
}

// One engine, destroyed with this object. Check it with `if (engine)`: creation fails when
// no GL context can be had (the reason is logged).
class Engine {
 public:
  explicit Engine(const vesk_config& config = DefaultConfig(), const vesk_host_channel* host = nullptr)
      : handle_(vesk_engine_create(&config, host)) {}
  ~Engine() { vesk_engine_destroy(handle_); }
  Engine(Engine&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Engine& operator=(Engine&& other) noexcept {
    if (this != &other) {
      vesk_engine_destroy(handle_);
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  explicit operator bool() const { return handle_ != nullptr; }
  vesk_engine* get() const { return handle_; }

  // A host message without an argument, or with one text argument. Any thread.
  bool Send(const std::string& object, const std::string& method) {
    return vesk_engine_send_message(handle_, object.c_str(), method.c_str(), nullptr) == 0;
  }
  bool Send(const std::string& object, const std::string& method, const std::string& argument) {
    return vesk_engine_send_message(handle_, object.c_str(), method.c_str(), argument.c_str()) == 0;
  }

  void RunFrame(double unscaledTime) { vesk_engine_run_frame(handle_, unscaledTime); }
  void SetScreenSize(int width, int height) { vesk_engine_set_screen_size(handle_, width, height); }
  void Touch(int fingerId, int phase, float x, float y) { vesk_engine_touch(handle_, fingerId, phase, x, y); }

  struct View {
    uint32_t texture = 0;  // 0 when there is no view yet
    int width = 0;
    int height = 0;
  };
  View view() const {
    View v;
    v.texture = vesk_engine_view_texture(handle_, &v.width, &v.height);
    return v;
  }

  // GL objects of this engine, and of every engine of the process.
  int64_t GlObjects() const { return vesk_engine_gl_objects(handle_); }
  static int64_t LiveGlObjects() { return vesk_engine_live_gl_objects(); }

 private:
  vesk_engine* handle_;
};

}  // namespace vesk::api
