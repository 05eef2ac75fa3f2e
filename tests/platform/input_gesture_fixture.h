/*
 * Test support that plays touch events through a real Runtime and collects what recognizers
 * report. A test registers recognizers with the rig's manager, attaches Record to them, calls
 * Frame once per step and then inspects the collected events.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/input/gesture_manager.h"
#include "platform/input/gesture_recognizer.h"
#include "platform/input/input_state.h"
#include "platform/input/scale_gesture_recognizer.h"
#include "platform/runtime/runtime.h"

namespace vesk::test {

// Drives gesture recognizers the way the engine does: touch events queued by the host,
// one runtime frame at a time, the runtime's gesture manager feeding its recognizers.
struct GestureRig {
  struct Event {
    int32_t finger;
    TouchPhase phase;
    Vector2 position;
  };
  static Event Down(int32_t finger, Vector2 p) { return {finger, TouchPhase::Began, p}; }
  static Event Move(int32_t finger, Vector2 p) { return {finger, TouchPhase::Moved, p}; }
  static Event Up(int32_t finger, Vector2 p) { return {finger, TouchPhase::Ended, p}; }
  static Event Cancel(int32_t finger, Vector2 p) { return {finger, TouchPhase::Cancelled, p}; }

  Runtime runtime;
  // Bound from runtime, which must stay declared above it because members are initialised in
  // declaration order.
  GestureManager& manager = GestureManager::Of(runtime);
  double time = 0;

  // Events in one call share a frame. An empty call still advances time by a sixtieth of a second,
  // which is how a held finger is played.
  void Frame(std::initializer_list<Event> events = {}) {
    for (const Event& e : events) {
      InputState::Of(runtime).QueueTouch(e.finger, static_cast<int32_t>(e.phase), e.position);
    }
    runtime.RunFrame(time += 1.0 / 60);
  }
};

// What a recognizer reported, event by event.
struct Reported {
  GestureRecognizerState state;
  size_t touches;
  Vector2 focus;
  Vector2 delta;
  float scale;
};

inline void Record(GestureRecognizer& recognizer, std::vector<Reported>& into) {
  // Replaces an earlier handler and keeps a reference to the vector, which must outlive the
  // recognizer's last event.
  recognizer.StateUpdated = [&into](GestureRecognizer& r) {
    const auto* scale = dynamic_cast<const ScaleGestureRecognizer*>(&r);
    into.push_back({r.state(), r.trackedTouchCount(), r.touchLocation(), r.deltaTranslation(),
                    scale ? scale->deltaScale() : 1.f});
  };
}

inline std::vector<GestureRecognizerState> States(const std::vector<Reported>& events) {
  std::vector<GestureRecognizerState> states;
  for (const Reported& e : events) states.push_back(e.state);
  return states;
}

}  // namespace vesk::test
