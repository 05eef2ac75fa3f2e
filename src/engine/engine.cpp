#include "engine/engine.h"

#include <filesystem>
#include <functional>
#include <utility>

#include "engine/edit_components.h"
#include "engine/edit_scene_layout.h"
#include "host_bridge/engine_environment.h"
#include "platform/gl/egl_context.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_state.h"
#include "platform/graphics/render_texture.h"
#include "platform/host/host_context.h"
#include "platform/host/utf8.h"
#include "platform/input/input_state.h"
#include "platform/io/app_folders.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"

namespace vesk {

namespace {

// The engine-wide settings that code reads statically (editor mode, frame-rate hook, app
// folders, resource override), switched to one engine's values.
class EnvironmentScope {
 public:
  EnvironmentScope(const EngineConfig& config, Runtime& runtime)
      : desktopEditor_(std::exchange(Environment::isDesktopEditor, config.desktopEditor)),
        frameRateChanged_(std::exchange(Environment::targetFrameRateChanged,
                                        [&runtime](int fps) { runtime.time().targetFrameRate = fps; })),
        folders_(AppFolders::Current()),
        resources_(Resources::OverrideDirectory()) {
    SetFolders(config.folders);
    SetResources(config.resourceOverrideDirectory);
  }
  ~EnvironmentScope() {
    Environment::isDesktopEditor = desktopEditor_;
    Environment::targetFrameRateChanged = std::move(frameRateChanged_);
    SetFolders(folders_);
    SetResources(resources_);
  }
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

 private:
  using Environment = VeskEditEngine::EngineEnvironment;
  // Only on a change: most frames switch nothing.
  static void SetFolders(const AppFolderConfig& folders) {
    if (AppFolders::Current() != folders) AppFolders::Configure(folders);
  }
  static void SetResources(const std::filesystem::path& directory) {
    if (Resources::OverrideDirectory() != directory) Resources::SetOverrideDirectory(directory);
  }

  bool desktopEditor_;
  std::function<void(int)> frameRateChanged_;
  AppFolderConfig folders_;
  std::filesystem::path resources_;
};

}  // namespace

// Everything process-wide that engine code reaches statically (graphics state, runtime,
// host channel, environment) points at this engine for the life of the scope.
class Engine::Scope {
 public:
  explicit Scope(const Engine& engine)
      : graphics_(*engine.graphics_),
        runtime_(*engine.runtime_),
        channel_(engine.host_.get()),
        reset_([] { Graphics::ResetState(); }),
        environment_(engine.config_, *engine.runtime_) {
    // After the graphics state is current, so that switching contexts resets this
    // engine's cache.
    if (engine.context_->owned() && !engine.context_->isCurrent()) engine.context_->MakeCurrent();
  }

 private:
  GraphicsState::Scope graphics_;
  Runtime::Scope runtime_;
  ScopedHostChannel channel_;
  ScopedGraphicsStateReset reset_;
  EnvironmentScope environment_;
};

std::unique_ptr<Engine> Engine::Create(const EngineConfig& config,
                                       std::unique_ptr<HostChannel> host) {
  std::unique_ptr<Engine> engine(new Engine());
  engine->context_ = config.adoptCurrentContext ? gl::EglContext::AdoptCurrent()
                                                : gl::EglContext::CreateSurfaceless();
  if (!engine->context_) {
    log::error(config.adoptCurrentContext ? "engine: no GL context is current to adopt"
                                          : "engine: cannot create a GL context");
    return nullptr;
  }
  engine->graphics_ = std::make_unique<GraphicsState>();
  engine->config_ = config;

  engine->host_ = std::move(host);
  engine->runtime_ = std::make_unique<Runtime>();

  Runtime& runtime = *engine->runtime_;
  runtime.SetRenderHook([&runtime] { Camera::RenderAll(runtime.scene()); });
  runtime.SetAfterFrameHook([] { RenderTexture::TickTemporaryPool(); });

  const Scope scope(*engine);
  engine->ApplyScreenSize();
  // An adopted context comes with whatever state its owner left.
  Graphics::ResetState();
  Graphics::SetMaxImagePixels(config.maxImagePixels);
  InputState::Of(runtime);
  RegisterEditComponents();
  engine->layout_ = std::make_unique<EditSceneLayout>(runtime);
  // A freshly loaded scene starts before the host can send it anything.
  engine->runtime_->scene().Start();
  return engine;
}

Engine::~Engine() {
  if (!runtime_) return;
  {
    const Scope scope(*this);
    layout_.reset();
    runtime_.reset();
    Graphics::SetScreenTarget(nullptr);
    screen_.reset();
  }
  // With the context still current; it makes itself current to count its objects out.
  graphics_.reset();
}

bool Engine::PostMessage(std::string object, std::string method,
                         std::optional<std::string> argument) {
  if (!utf8::IsValid(object) || !utf8::IsValid(method) || (argument && !utf8::IsValid(*argument))) {
    log::error("Host message " + utf8::Repaired(object) + "." + utf8::Repaired(method) +
               " refused: its text is not UTF-8");
    return false;
  }
  return runtime_->PostMessage(std::move(object), std::move(method), std::move(argument));
}

void Engine::RunFrame(double unscaledTime) {
  const Scope scope(*this);
  // The app's own GL code may have run in this context since the last frame.
  Graphics::ResetState();
  runtime_->RunFrame(unscaledTime);
}

void Engine::SetScreenSize(int width, int height) {
  const Scope scope(*this);
  if (runtime_->SetScreenSize(width, height)) ApplyScreenSize();
}

void Engine::ApplyScreenSize() {
  const int width = runtime_->screen().width;
  const int height = runtime_->screen().height;
  Graphics::SetScreenSize(width, height);
#ifndef __ANDROID__
  // Without a window the screen is a target of our own, which the app reads as the view.
  if (!screen_) {
    screen_ = std::make_unique<RenderTexture>(width, height);
  } else if (screen_->width() != width || screen_->height() != height) {
    // Detached first: releasing the bound screen target would otherwise rebind it.
    Graphics::SetScreenTarget(nullptr);
    screen_->Release();
    screen_->SetSize(width, height);
  }
  screen_->Create();
  Graphics::SetScreenTarget(screen_.get());
#endif
}

void Engine::Touch(int fingerId, int phase, Vector2 position) {
  InputState::Of(*runtime_).QueueTouch(fingerId, phase, position);
}

Engine::ViewTexture Engine::view() const {
  if (!screen_ || !screen_->IsCreated()) return {};
  const Scope scope(*this);
  return {screen_->nativeTextureId(), screen_->width(), screen_->height()};
}

int64_t Engine::liveGlObjects() const { return graphics_->gl().liveObjects().total(); }

}  // namespace vesk
