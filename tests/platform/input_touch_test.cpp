/*
 * Tests how queued touch events turn into the per-frame touch list that Input exposes. Events wait
 * in a runtime's InputState until RunFrame applies them, and Input then reads from whichever
 * runtime is current. Play runs a script of frames and captures the list from inside the render
 * hook, as text that is easy to compare. The remaining tests cover refused events, the limits on
 * fingers and queue, and the separation between runtimes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/input_state.h"
#include "platform/runtime/runtime.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

// The phase is a raw number, as QueueTouch takes it: 0 began, 1 moved, 2 stationary, 3 ended; 4
// also takes the finger away.
struct Event {
  int finger;
  int phase;
  float x, y;
};

// A touch as "finger:phase@x,y+dx,dy".
std::string Describe(const Touch& t) {
  auto n = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
  return std::to_string(t.fingerId) + ":" + std::to_string(static_cast<int>(t.phase)) + "@" +
         n(t.position.x) + "," + n(t.position.y) + "+" + n(t.deltaPosition.x) + "," +
         n(t.deltaPosition.y);
}

// What gesture code reads during each frame, events queued before it.
std::vector<std::vector<std::string>> Play(const std::vector<std::vector<Event>>& frames) {
  Runtime runtime;
  std::vector<std::vector<std::string>> seen;
  // Input has to be read in here, because the runtime is current only while its frame runs.
  runtime.SetRenderHook([&] {
    std::vector<std::string> now;
    for (size_t i = 0; i < Input::touchCount(); ++i) now.push_back(Describe(Input::GetTouch(i)));
    seen.push_back(now);
  });
  for (size_t f = 0; f < frames.size(); ++f) {
    for (const Event& e : frames[f]) {
      InputState::Of(runtime).QueueTouch(e.finger, e.phase, {e.x, e.y});
    }
    runtime.RunFrame(static_cast<double>(f));
  }
  return seen;
}

using Frames = std::vector<std::vector<std::string>>;

TEST(InputTouch, EventsBecomeOneConsistentStatePerFrame) {
  struct Case {
    const char* name;
    std::vector<std::vector<Event>> events;
    Frames expected;
  };
  // Some rules behind the rows: moves within a frame merge, so 12,25 and 20,30 give one delta of
  // 10,10 from 10,20. A tap that begins and ends in one frame has its end held back to the next,
  // so readers see both phases. An ended finger is listed for one frame, then gone. Movement
  // decides between moved and stationary, whatever phase the event carried.
  const std::vector<Case> cases = {
      {"a tap held, moved and lifted",
       {{{0, 0, 10, 20}}, {}, {{0, 1, 12, 25}, {0, 1, 20, 30}}, {{0, 3, 21, 30}}, {}},
       {{"0:0@10,20+0,0"}, {"0:2@10,20+0,0"}, {"0:1@20,30+10,10"}, {"0:3@21,30+1,0"}, {}}},
      {"began and ended in one frame are seen one frame each",
       {{{0, 0, 5, 5}, {0, 1, 6, 5}, {0, 3, 7, 5}}, {}, {}},
       {{"0:0@5,5+0,0"}, {"0:3@7,5+2,0"}, {}}},
      {"two fingers in the order they went down",
       {{{3, 0, 100, 100}}, {{1, 0, 200, 200}, {3, 4, 101, 100}}, {}},
       {{"3:0@100,100+0,0"}, {"3:4@101,100+1,0", "1:0@200,200+0,0"}, {"1:2@200,200+0,0"}}},
      {"a stationary event without movement stays stationary",
       {{{0, 0, 1, 1}}, {{0, 2, 1, 1}}, {{0, 2, 4, 1}}},
       {{"0:0@1,1+0,0"}, {"0:2@1,1+0,0"}, {"0:1@4,1+3,0"}}},
      {"a move of a finger that is not down begins it",
       {{{2, 1, 50, 60}}, {{2, 1, 55, 60}}},
       {{"2:0@50,60+0,0"}, {"2:1@55,60+5,0"}}},
      {"a second Began restarts the finger",
       {{{0, 0, 1, 1}}, {{0, 0, 9, 9}}},
       {{"0:0@1,1+0,0"}, {"0:0@9,9+0,0"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Play(c.events), c.expected) << c.name;
}

TEST(InputTouch, BadEventsAreRefusedWithALogLine) {
  test::LogCapture log;
  Runtime runtime;
  InputState& input = InputState::Of(runtime);
  // A phase outside the known range or a coordinate that is not finite is turned away at the
  // queue, with false and one log line per event.
  EXPECT_FALSE(input.QueueTouch(0, 5, {1, 1}));
  EXPECT_FALSE(input.QueueTouch(0, -1, {1, 1}));
  EXPECT_FALSE(input.QueueTouch(0, 0, {std::nanf(""), 1}));
  EXPECT_FALSE(input.QueueTouch(0, 0, {1, INFINITY}));
  EXPECT_EQ(log.lines().size(), 4u);
  EXPECT_EQ(log.count("unknown phase 5"), 1u);
  // An end of a finger that is not down is dropped when applied.
  EXPECT_TRUE(input.QueueTouch(4, 3, {1, 1}));
  runtime.RunFrame(0);
  EXPECT_TRUE(input.touches().empty());
  EXPECT_EQ(log.count("finger 4, which is not down"), 1u);
}

TEST(InputTouch, FingersAndQueuedEventsAreBounded) {
  test::LogCapture log;
  Runtime runtime;
  InputState& input = InputState::Of(runtime);
  // Three fingers more than the limit, so the last three are dropped as the frame runs, each with
  // its own log line.
  for (int i = 0; i < static_cast<int>(InputState::kMaxTouches) + 3; ++i) {
    input.QueueTouch(i, 0, {1, 1});
  }
  runtime.RunFrame(0);
  EXPECT_EQ(input.touches().size(), InputState::kMaxTouches);
  EXPECT_EQ(log.count("fingers are down already"), 3u);
  log.clear();
  size_t accepted = 0;
  // Moves of the same finger are not merged while waiting: each takes a slot until a frame empties
  // the queue, so exactly the two beyond the limit are refused.
  for (size_t i = 0; i < InputState::kMaxPendingEvents + 2; ++i) {
    accepted += input.QueueTouch(0, 1, {static_cast<float>(i), 1});
  }
  EXPECT_EQ(accepted, InputState::kMaxPendingEvents);
  EXPECT_EQ(log.count("already waiting for a frame"), 2u);
}

TEST(InputTouch, ReadersSeeTheCurrentRuntimeOnly) {
  Runtime a;
  Runtime b;
  // Only a receives the event. Both runtimes then run a frame, which would expose touch state
  // shared between them.
  InputState::Of(a).QueueTouch(7, 0, {30, 40});
  a.RunFrame(0);
  b.RunFrame(0);
  EXPECT_EQ(Input::touchCount(), 0u);  // none current
  {
    Runtime::Scope scope(a);
    ASSERT_EQ(Input::touchCount(), 1u);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    EXPECT_EQ(Input::mousePosition(), (Vector2{30, 40}));
  }
  {
    Runtime::Scope scope(b);
    EXPECT_EQ(Input::touchCount(), 0u);
    test::LogCapture log;
    // An index past the end gives a touch with finger -1 and a log line, not an out-of-range read.
    EXPECT_EQ(Input::GetTouch(0).fingerId, -1);
    EXPECT_EQ(log.lines().size(), 1u);
  }
  // The pointer stays where the last touch left.
  InputState::Of(a).QueueTouch(7, 3, {35, 45});
  a.RunFrame(1);
  // The first frame still lists finger 7 as ended, and this second one drops it. The pointer
  // position is kept apart from the touch list and so survives at 35,45.
  a.RunFrame(2);
  Runtime::Scope scope(a);
  EXPECT_EQ(Input::touchCount(), 0u);
  EXPECT_EQ(Input::mousePosition(), (Vector2{35, 45}));
}

}  // namespace
}  // namespace vesk
