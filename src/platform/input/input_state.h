#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/input/touch.h"

namespace vesk {

class Runtime;

// The touches of one engine instance. The host queues raw touch events between frames;
// at the start of each frame they are applied in order and the result stays fixed for
// the whole frame:
//   - a touch that ended or was cancelled last frame is gone; every other touch starts
//     the frame stationary with no movement;
//   - moves of one finger within a frame add up into one movement;
//   - once a finger began, ended or was cancelled in a frame, its later events wait for
//     the next frame, so readers see every Began and every Ended;
//   - a move of a finger that is not down begins it; an end of one is ignored (logged);
//     a Began of a finger already down starts it afresh.
// Touches are listed in the order their fingers went down.
class InputState {
 public:
  static constexpr size_t kMaxTouches = 32;
  static constexpr size_t kMaxPendingEvents = 4096;

  // Applies queued events at the start of each of `runtime`'s frames.
  explicit InputState(Runtime& runtime);
  InputState(const InputState&) = delete;
  InputState& operator=(const InputState&) = delete;

  // The input of `runtime`, created on first use.
  static InputState& Of(Runtime& runtime);

  // Any thread. False (logged) for an unknown phase code, a position that is not finite,
  // or a full queue.
  bool QueueTouch(int32_t fingerId, int32_t phase, Vector2 position);

  // Frame start (called by the runtime).
  void BeginFrame();

  const std::vector<Touch>& touches() const { return touches_; }
  // The primary pointer: the first touch of this frame, or where the last one was.
  Vector2 pointerPosition() const;

 private:
  struct Event {
    int32_t fingerId;
    TouchPhase phase;
    Vector2 position;
  };
  void Apply(const Event& event, std::vector<int32_t>& settled);
  Touch* Find(int32_t fingerId);

  std::mutex mutex_;
  std::vector<Event> pending_;
  std::vector<Touch> touches_;
  Vector2 lastPointer_;
};

}  // namespace vesk
