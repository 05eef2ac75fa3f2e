#include "platform/runtime/runtime.h"

#include <exception>

#include "platform/log/log.h"

namespace vesk {
namespace {

thread_local Runtime* current = nullptr;

}  // namespace

Runtime* Runtime::Current() { return current; }

TaskScheduler* TaskScheduler::Current() {
  Runtime* runtime = Runtime::Current();
  return runtime ? &runtime->tasks() : nullptr;
}

Runtime::Scope::Scope(Runtime& runtime) : previous_(current) { current = &runtime; }
Runtime::Scope::~Scope() { current = previous_; }

Runtime::Runtime() = default;

Runtime::~Runtime() {
  // Task frames may refer to scene objects, so they die while the scene still stands;
  // whatever their destructors (or the scene's components) do still sees this runtime.
  Scope scope(*this);
  tasks_.StopAll();
  while (!scene_.roots().empty()) SceneObject::Destroy(*scene_.roots().back());
  tasks_.StopAll();
  while (!services_.empty()) services_.pop_back();
}

void Runtime::AddFrameStartHook(std::function<void()> hook) {
  if (hook) frameStartHooks_.push_back(std::move(hook));
}

bool Runtime::PostMessage(std::string object, std::string method,
                          std::optional<std::string> argument) {
  return messages_.Post({std::move(object), std::move(method), std::move(argument)});
}

template <class Stage>
void Runtime::RunStage(const char* name, Stage&& stage) {
  try {
    stage();
  } catch (const std::exception& e) {
    log::error(std::string("Frame stage \"") + name + "\" failed: " + e.what());
  } catch (...) {
    log::error(std::string("Frame stage \"") + name + "\" failed: unknown exception");
  }
}

void Runtime::RunFrame(double unscaledTime) {
  if (inFrame_) {
    log::error("RunFrame called from inside a frame; ignored");
    return;
  }
  Scope scope(*this);
  inFrame_ = true;
  time_.BeginFrame(unscaledTime);
  tasks_.BeginFrame(time_.frameCount, time_.unscaledTime);
  // By index: a hook may register another (a service created on first use).
  for (size_t i = 0; i < frameStartHooks_.size(); ++i) {
    const std::function<void()> hook = frameStartHooks_[i];
    RunStage("frame start", hook);
  }
  // Messages posted by these handlers land in the queue again and run next frame.
  for (const HostMessage& message : messages_.TakeAll()) router_.Dispatch(message);
  mainThread_.RunPending();
  RunStage("early update", [&] { tasks_.ResumeNextFrame(); });
  RunStage("update", [&] { scene_.Update(); });
  if (renderHook_) RunStage("render", [&] { renderHook_(); });
  RunStage("end of frame", [&] { tasks_.ResumeEndOfFrame(); });
  if (afterFrameHook_) RunStage("after frame", [&] { afterFrameHook_(); });
  inFrame_ = false;
}

}  // namespace vesk
