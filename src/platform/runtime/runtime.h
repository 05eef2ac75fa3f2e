#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/runtime/frame_time.h"
#include "platform/runtime/main_thread_dispatcher.h"
#include "platform/runtime/message_queue.h"
#include "platform/runtime/message_router.h"
#include "platform/runtime/screen.h"
#include "platform/runtime/task_scheduler.h"
#include "platform/runtime/worker_runner.h"
#include "platform/scene/scene.h"

namespace vesk {

// One engine instance's frame loop and everything it drives: the scene, host messages,
// main-thread tasks, the file-writing worker, the clock and the screen.
//
// Engine code reads the clock, the screen and the task scheduler in a static style
// (Time::unscaledTime(), Screen::width(), StartTask(...)); those go to the runtime that
// is current on the calling thread. RunFrame makes its runtime current for the frame;
// code that runs engine logic between frames holds a Runtime::Scope. Several runtimes
// in one process (tests) therefore never see each other's state.
class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime* Current();

  // Makes `runtime` current on this thread until destroyed; nests.
  class Scope {
   public:
    explicit Scope(Runtime& runtime);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Runtime* previous_;
  };

  // One frame, in this order:
  //   1. the clock moves to `unscaledTime`;
  //   2. frame-start hooks (input applies the touches queued since the last frame);
  //   3. host messages posted before this point run, in order;
  //   4. main-thread actions (worker completions) run;
  //   5. tasks waiting for the next frame resume (early update);
  //   6. the scene updates its active components;
  //   7. the render hook (cameras);
  //   8. tasks waiting for the end of the frame resume;
  //   9. the after-frame hook (render events, temporary render target pool).
  // A failure raised by a stage is logged and the frame goes on with the next stage.
  void RunFrame(double unscaledTime);
  bool inFrame() const { return inFrame_; }

  // Any thread. False (logged) when the queue refuses the message.
  bool PostMessage(std::string object, std::string method,
                   std::optional<std::string> argument);

  void SetRenderHook(std::function<void()> hook) { renderHook_ = std::move(hook); }
  void SetAfterFrameHook(std::function<void()> hook) { afterFrameHook_ = std::move(hook); }
  void AddFrameStartHook(std::function<void()> hook);

  // Validated; a refused value is logged and the previous one stays.
  bool SetScreenSize(int width, int height) { return screen_.SetSize(width, height); }
  bool SetScreenDpi(float dpi) { return screen_.SetDpi(dpi); }

  Scene& scene() { return scene_; }
  MessageQueue& messages() { return messages_; }
  MessageRouter& router() { return router_; }
  MainThreadDispatcher& mainThread() { return mainThread_; }
  WorkerRunner& worker() { return worker_; }
  TaskScheduler& tasks() { return tasks_; }
  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  ScreenState& screen() { return screen_; }
  const ScreenState& screen() const { return screen_; }

  // Per-instance state of modules this one does not know (input, ...): created on first
  // use (with this runtime as argument when T takes one), destroyed with the runtime in
  // reverse order of creation, after the scene.
  template <class T>
  T& Service();
  template <class T>
  T* FindService() const;

 private:
  struct ServiceBase {
    virtual ~ServiceBase() = default;
  };
  template <class T>
  struct ServiceHolder final : ServiceBase {
    template <class... Args>
    explicit ServiceHolder(Args&&... args) : value(std::forward<Args>(args)...) {}
    T value;
  };
  struct ServiceSlot {
    std::type_index type;
    std::unique_ptr<ServiceBase> holder;
  };

  template <class Stage>
  void RunStage(const char* name, Stage&& stage);

  // Declared so that the scene and the tasks go first, and the worker (whose
  // completions go to the dispatcher) before the dispatcher.
  std::vector<ServiceSlot> services_;
  TimeState time_;
  ScreenState screen_;
  MessageQueue messages_;
  MessageRouter router_;
  MainThreadDispatcher mainThread_;
  WorkerRunner worker_{mainThread_};
  std::vector<std::function<void()>> frameStartHooks_;
  std::function<void()> renderHook_;
  std::function<void()> afterFrameHook_;
  TaskScheduler tasks_;
  Scene scene_;
  bool inFrame_ = false;
};

template <class T>
T* Runtime::FindService() const {
  for (const ServiceSlot& slot : services_) {
    if (slot.type == std::type_index(typeid(T))) {
      return &static_cast<ServiceHolder<T>&>(*slot.holder).value;
    }
  }
  return nullptr;
}

template <class T>
T& Runtime::Service() {
  if (T* found = FindService<T>()) return *found;
  std::unique_ptr<ServiceHolder<T>> holder;
  if constexpr (std::is_constructible_v<T, Runtime&>) {
    holder = std::make_unique<ServiceHolder<T>>(*this);
  } else {
    holder = std::make_unique<ServiceHolder<T>>();
  }
  T& value = holder->value;
  services_.push_back({std::type_index(typeid(T)), std::move(holder)});
  return value;
}

}  // namespace vesk
