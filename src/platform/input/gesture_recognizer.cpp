#include "platform/input/gesture_recognizer.h"

#include <algorithm>

#include "platform/input/gesture_manager.h"

namespace vesk {
namespace {

bool IsDown(const Touch& t) {
  return t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary;
}

}  // namespace

GestureRecognizer::~GestureRecognizer() {
  *alive_ = false;
  if (manager_) manager_->RemoveGestureRecognizer(*this);
  for (GestureRecognizer* other : simultaneous_) std::erase(other->simultaneous_, this);
}

void GestureRecognizer::AllowSimultaneousExecution(GestureRecognizer& other) {
  if (&other == this || CanExecuteWith(other)) return;
  simultaneous_.push_back(&other);
  other.simultaneous_.push_back(this);
}

bool GestureRecognizer::CanExecuteWith(const GestureRecognizer& other) const {
  return std::find(simultaneous_.begin(), simultaneous_.end(), &other) != simultaneous_.end();
}

void GestureRecognizer::Reset() {
  state_ = GestureRecognizerState::Possible;
  following_ = false;
  waitForAllUp_ = true;
  deltaTranslation_ = {};
  tracked_.clear();
  previous_.clear();
}

std::optional<Vector2> GestureRecognizer::PreviousPosition(int32_t fingerId) const {
  for (const auto& [id, position] : previous_) {
    if (id == fingerId) return position;
  }
  return std::nullopt;
}

void GestureRecognizer::Remember(std::span<const Touch> touches) {
  previous_.clear();
  for (const Touch& t : touches) previous_.emplace_back(t.fingerId, t.position);
}

void GestureRecognizer::UpdateLocation(std::span<const Touch> touches) {
  // Movement over the fingers seen before and now, so a finger joining or leaving does
  // not make the centroid jump.
  Vector2 moved, centroid;
  int common = 0;
  for (const Touch& t : touches) {
    centroid += t.position;
    if (const std::optional<Vector2> before = PreviousPosition(t.fingerId)) {
      moved += t.position - *before;
      ++common;
    }
  }
  if (!touches.empty()) touchLocation_ = centroid / static_cast<float>(touches.size());
  deltaTranslation_ = common > 0 ? moved / static_cast<float>(common) : Vector2{};
}

bool GestureRecognizer::MayBegin() const {
  if (!manager_) return true;
  for (const GestureRecognizer* other : manager_->gestureRecognizers()) {
    if (other != this && other->isRunning() && !CanExecuteWith(*other)) return false;
  }
  return true;
}

bool GestureRecognizer::Report(GestureRecognizerState state) {
  state_ = state;
  const std::shared_ptr<bool> alive = alive_;
  // A copy: the callback may replace StateUpdated while it runs.
  if (Callback callback = StateUpdated) callback(*this);
  return *alive;
}

bool GestureRecognizer::ProcessTouches(std::span<const Touch> touches) {
  tracked_.assign(touches.begin(), touches.end());
  const auto down = static_cast<int>(std::count_if(touches.begin(), touches.end(), IsDown));
  const bool cancelled = std::any_of(touches.begin(), touches.end(),
                                     [](const Touch& t) { return t.phase == TouchPhase::Cancelled; });
  if (waitForAllUp_) {
    // Only fingers held from before keep the wait: one that comes down this very frame (the
    // first touch after a reset, say) starts a gesture of its own.
    waitForAllUp_ = std::any_of(touches.begin(), touches.end(),
                                [](const Touch& t) { return IsDown(t) && t.phase != TouchPhase::Began; });
    if (waitForAllUp_) return true;
  }
  const bool inRange = down >= minimumNumberOfTouches && down <= maximumNumberOfTouches && !cancelled;

  if (isRunning()) {
    UpdateLocation(touches);
    const bool changed = UpdateValues(touches, false);
    if (!inRange) {
      waitForAllUp_ = down > 0;
      if (!Report(GestureRecognizerState::Ended)) return false;
      state_ = GestureRecognizerState::Possible;
      following_ = false;
      previous_.clear();
      return true;
    }
    const bool moved = deltaTranslation_ != Vector2{};
    Remember(touches);
    if (moved || changed) return Report(GestureRecognizerState::Executing);
    return true;
  }

  if (!following_) {
    if (!inRange) {
      // More fingers than this gesture takes: it sits the whole touch out, so lifting the
      // fingers of a pinch one by one never leaves a one-finger gesture behind.
      if (down > maximumNumberOfTouches) waitForAllUp_ = true;
      return true;
    }
    following_ = true;
    Remember(touches);
    UpdateLocation(touches);
    OnTrackingStarted(touches);
  } else if (!inRange) {
    following_ = false;
    previous_.clear();
    waitForAllUp_ = down > 0;
    UpdateLocation(touches);
    if (!Report(GestureRecognizerState::Failed)) return false;
    state_ = GestureRecognizerState::Possible;
    return true;
  } else {
    UpdateLocation(touches);
    Remember(touches);
  }

  if (!ShouldBegin(touches) || !MayBegin()) return true;
  following_ = false;
  deltaTranslation_ = {};
  UpdateValues(touches, true);
  return Report(GestureRecognizerState::Began);
}

}  // namespace vesk
