/*
 * Turns touch events queued from any thread into a touch list that changes once per frame.
 * QueueTouch validates an event and appends it to pending_ under the mutex; BeginFrame takes the
 * whole queue, applies it event by event and puts back what must wait. Only pending_ is guarded by
 * the mutex, so touches_ and lastPointer_ belong to the thread that runs the frames.
 */
#include "platform/input/input_state.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

namespace vesk {

InputState::InputState(Runtime& runtime) {
  runtime.AddFrameStartHook([this] { BeginFrame(); });
}

InputState& InputState::Of(Runtime& runtime) { return runtime.Service<InputState>(); }

bool InputState::QueueTouch(int32_t fingerId, int32_t phase, Vector2 position) {
  const std::string finger = "Touch event of finger " + std::to_string(fingerId);
  // Checked before the cast below, so that Apply only sees phases the enum names.
  if (phase < 0 || phase > static_cast<int32_t>(TouchPhase::Cancelled)) {
    log::error(finger + " has the unknown phase " + std::to_string(phase) + "; ignored");
    return false;
  }
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
    log::error(finger + " has a position that is not finite; ignored");
    return false;
  }
  std::lock_guard lock(mutex_);
  if (pending_.size() >= kMaxPendingEvents) {
    log::error(finger + " refused: " + std::to_string(kMaxPendingEvents) +
               " touch events are already waiting for a frame");
    return false;
  }
  pending_.push_back({fingerId, static_cast<TouchPhase>(phase), position});
  return true;
}

void InputState::BeginFrame() {
  // Ended touches stayed listed for one full frame so readers could see them; they go before new
  // events are applied.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
  });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  std::vector<Event> events;
  {
    std::lock_guard lock(mutex_);
    // Swapping keeps the lock short: queueing threads don't wait while events are applied.
    events.swap(pending_);
  }
  std::vector<Event> later;
  std::vector<int32_t> settled;  // fingers that began or ended this frame
  for (const Event& e : events) {
    // Began, Moved and Ended of one finger queued together take two frames: the first shows Began,
    // the second applies the move and the end, and shows Ended.
    if (std::find(settled.begin(), settled.end(), e.fingerId) != settled.end()) {
      later.push_back(e);
    } else {
      Apply(e, settled);
    }
  }
  if (!later.empty()) {
    std::lock_guard lock(mutex_);
    // Put at the front because newer events may have arrived since the swap, and each finger's
    // events must stay in order.
    pending_.insert(pending_.begin(), later.begin(), later.end());
  }
  // Saved while an ending touch is still listed, so the pointer stays where the last finger
  // lifted.
  if (!touches_.empty()) lastPointer_ = touches_.front().position;
}

void InputState::Apply(const Event& e, std::vector<int32_t>& settled) {
  Touch* touch = Find(e.fingerId);
  const bool begins = e.phase == TouchPhase::Began ||
                      (!touch && (e.phase == TouchPhase::Moved || e.phase == TouchPhase::Stationary));
  if (begins) {
    if (!touch) {
      if (touches_.size() >= kMaxTouches) {
        log::error("Touch of finger " + std::to_string(e.fingerId) + " ignored: " +
                   std::to_string(kMaxTouches) + " fingers are down already");
        // The finger is not settled here, so a later move of it in the same frame tries to begin
        // it again.
        return;
      }
      touches_.push_back({e.fingerId, TouchPhase::Began, e.position, {}});
    } else {
      *touch = {e.fingerId, TouchPhase::Began, e.position, {}};
    }
    settled.push_back(e.fingerId);
    return;
  }
  if (!touch) {
    log::warning("Touch end of finger " + std::to_string(e.fingerId) +
                 ", which is not down, ignored");
    return;
  }
  const Vector2 moved = e.position - touch->position;
  // Adds up signed steps: x going 10, 14, 11 within a frame leaves a delta of 1, not 7.
  touch->deltaPosition += moved;
  touch->position = e.position;
  if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) {
    touch->phase = e.phase;
    settled.push_back(e.fingerId);
  } else if (e.phase == TouchPhase::Moved || moved != Vector2{}) {
    touch->phase = TouchPhase::Moved;
  }
}

Touch* InputState::Find(int32_t fingerId) {
  for (Touch& t : touches_) {
    if (t.fingerId == fingerId) return &t;
  }
  return nullptr;
}

Vector2 InputState::pointerPosition() const {
  return touches_.empty() ? lastPointer_ : touches_.front().position;
}

}  // namespace vesk
