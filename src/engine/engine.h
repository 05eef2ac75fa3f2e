#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/engine_config.h"
#include "platform/host/host_channel.h"
#include "platform/math/vector.h"

namespace vesk {

namespace gl {
class EglContext;
}
class GraphicsState;
class Runtime;
class RenderTexture;
class EditSceneLayout;

// One edit engine: its GL context, its frame loop with the edit scene, and the channel to
// its host. Everything but PostMessage runs on the thread that owns the GL context.
class Engine {
 public:
  // Null, with the reason logged, when no GL context can be had.
  static std::unique_ptr<Engine> Create(const EngineConfig& config,
                                        std::unique_ptr<HostChannel> host);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Any thread. The message runs at the start of the next frame.
  bool PostMessage(std::string object, std::string method, std::optional<std::string> argument);
  void RunFrame(double unscaledTime);
  void SetScreenSize(int width, int height);
  void Touch(int fingerId, int phase, Vector2 position);

  struct ViewTexture {
    uint32_t id = 0;
    int width = 0;
    int height = 0;
  };
  // The on-screen view the app shows; id 0 when there is none yet.
  ViewTexture view() const;

  // GL objects this engine holds right now: 0 once its clean-up has run.
  int64_t liveGlObjects() const;

 private:
  Engine() = default;
  // Makes this engine's context, host channel and runtime current for engine work
  // between frames and during them.
  class Scope;
  // Follows the runtime's screen size with the graphics layer and the view target.
  void ApplyScreenSize();

  std::unique_ptr<gl::EglContext> context_;
  // Caches and state of this engine's GL context; destroyed while the context lives.
  std::unique_ptr<GraphicsState> graphics_;
  EngineConfig config_;
  std::unique_ptr<HostChannel> host_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<RenderTexture> screen_;  // the view, where there is no window
  std::unique_ptr<EditSceneLayout> layout_;
};

}  // namespace vesk
