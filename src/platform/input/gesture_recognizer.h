#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/input/touch.h"
#include "platform/math/vector.h"

namespace vesk {

class GestureManager;

// Bit values, as gesture handlers compare and store them.
enum class GestureRecognizerState : int32_t {
  Possible = 1,    // idle, or following touches that have not made a gesture yet
  Began = 2,
  Executing = 4,
  Ended = 8,
  EndPending = 16,  // reserved for gestures that wait on another one; not entered here
  Failed = 32,      // touches came and went without making the gesture
};

// A gesture made of touches on the engine's view, fed one frame of touches at a time by
// a GestureManager. Each state change (and each executing frame in which the touches
// moved) is reported through StateUpdated:
//   Possible -> Began -> Executing ... -> Ended -> Possible
//   Possible -> Failed -> Possible            (touches left before the gesture began)
// During the callback state() is the reported state; after an Ended or Failed callback
// the recognizer is back in Possible.
//
// A gesture follows between minimumNumberOfTouches and maximumNumberOfTouches touches.
// When the count leaves that range, or a touch is cancelled, a running gesture ends and
// one that has not begun fails; either way it then waits until every touch has lifted
// before it follows touches again, so lifting the fingers of a pinch one by one never
// starts a one-finger gesture.
class GestureRecognizer {
 public:
  using Callback = std::function<void(GestureRecognizer&)>;

  virtual ~GestureRecognizer();
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  int minimumNumberOfTouches = 1;
  int maximumNumberOfTouches = 1;
  Callback StateUpdated;

  GestureRecognizerState state() const { return state_; }
  // The centroid of the tracked touches, screen pixels (origin bottom left).
  Vector2 touchLocation() const { return touchLocation_; }
  // Movement of the centroid since the previous event, over the touches present at both.
  Vector2 deltaTranslation() const { return deltaTranslation_; }
  float FocusX() const { return touchLocation_.x; }
  float FocusY() const { return touchLocation_.y; }
  float DeltaX() const { return deltaTranslation_.x; }
  float DeltaY() const { return deltaTranslation_.y; }
  // The touches seen this frame, including those that end in it: a lifted finger still
  // counts in the event that its lifting causes.
  std::span<const Touch> trackedTouches() const { return tracked_; }
  size_t trackedTouchCount() const { return tracked_.size(); }

  // Lets this gesture and `other` run at the same time (both ways). Otherwise a gesture
  // does not begin while another registered one is running.
  void AllowSimultaneousExecution(GestureRecognizer& other);
  bool CanExecuteWith(const GestureRecognizer& other) const;
  bool isRunning() const { return state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Executing; }

  // Back to Possible without an event, forgetting every touch; touches still down are
  // ignored until all have lifted.
  void Reset();

  GestureManager* manager() const { return manager_; }

 protected:
  GestureRecognizer() = default;

  // Called when the recognizer starts following touches (count entered the range).
  virtual void OnTrackingStarted(std::span<const Touch> touches) = 0;
  // Whether a followed gesture has become this gesture; checked every frame until it has.
  virtual bool ShouldBegin(std::span<const Touch> touches) = 0;
  // Brings the subclass's own values up to date for an event about to be reported;
  // `beginning` for the Began event. Returns whether they changed (an executing frame
  // with no movement and no change of its own reports nothing).
  virtual bool UpdateValues(std::span<const Touch> touches, bool beginning) = 0;

  // Positions at the previous event (or frame, while not yet begun), by finger.
  std::optional<Vector2> PreviousPosition(int32_t fingerId) const;

 private:
  friend class GestureManager;

  // One frame of the touches the manager knows. Returns false when the recognizer was
  // destroyed by its own callback.
  bool ProcessTouches(std::span<const Touch> touches);
  // Reports `state`; false when the callback destroyed the recognizer.
  bool Report(GestureRecognizerState state);
  void Remember(std::span<const Touch> touches);
  void UpdateLocation(std::span<const Touch> touches);
  bool MayBegin() const;

  GestureManager* manager_ = nullptr;
  GestureRecognizerState state_ = GestureRecognizerState::Possible;
  bool following_ = false;       // Possible with touches in range: may still begin
  bool waitForAllUp_ = false;
  Vector2 touchLocation_;
  Vector2 deltaTranslation_;
  std::vector<Touch> tracked_;
  std::vector<std::pair<int32_t, Vector2>> previous_;
  std::vector<GestureRecognizer*> simultaneous_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vesk
