/*
 * Drives a Runtime with made-up frame times and checks the order of its stages, its clock, its
 * screen state and how it copes with failures. Hooks, message handlers, components and tasks leave
 * marks in a trace or a counter, which the tests compare once RunFrame has returned. Time, Screen
 * and StartTask take no runtime argument: they work on the current one, which is set during a
 * frame by RunFrame and outside it by Runtime::Scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/runtime.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

using Trace = std::vector<std::string>;

struct UpdateRecorder : Component {
  explicit UpdateRecorder(Trace& trace) : trace_(trace) {}
  void Update() override { trace_.push_back("update"); }
  Trace& trace_;
};

// Throws in each update, to show that an exception from a component stops at its stage.
struct FailingUpdate : Component {
  void Update() override { throw std::runtime_error("broken component"); }
};

// Leaves one mark at each of the two points in a frame where a task can resume. It loops forever,
// so it is still waiting when the runtime is destroyed.
Task EveryStage(Trace& trace) {
  for (;;) {
    co_await WaitForNextFrame{};
    trace.push_back("next frame task");
    co_await WaitForEndOfFrame{};
    trace.push_back("end of frame task");
  }
}

TEST(RuntimeFrame, StagesRunInFrameOrder) {
  Runtime runtime;
  Trace trace;
  runtime.AddFrameStartHook([&] { trace.push_back("frame start"); });
  runtime.router().AddNoArgument("Controller", "Ping", [&] {
    // The time in the text shows that the clock has already moved on to the new frame when
    // messages are delivered.
    trace.push_back("message at " + std::to_string(Time::unscaledTime()));
  });
  SceneObject::Create(runtime.scene(), "object").AddComponent<UpdateRecorder>(trace);
  runtime.SetRenderHook([&] { trace.push_back("render"); });
  runtime.SetAfterFrameHook([&] { trace.push_back("after frame"); });
  {
    // No frame is running yet, so the runtime has to be made current for StartTask to find it.
    Runtime::Scope scope(runtime);
    StartTask("stages", EveryStage(trace));
  }
  // A first frame to get everything going; its trace is thrown away and the order is checked on
  // the second.
  runtime.RunFrame(1);
  trace.clear();
  runtime.PostMessage("Controller", "Ping", std::nullopt);
  runtime.mainThread().Post([&] { trace.push_back("main-thread action"); });
  runtime.RunFrame(2);
  EXPECT_EQ(trace, (Trace{"frame start", "message at 2.000000", "main-thread action",
                          "next frame task", "update", "render", "end of frame task",
                          "after frame"}));
}

// Notes the frame count at each step, so the trace tells in which frame the task resumed.
Task NextFrameFrom(Trace& trace) {
  trace.push_back("started at " + std::to_string(Time::frameCount()));
  co_await WaitForNextFrame{};
  trace.push_back("next frame at " + std::to_string(Time::frameCount()));
  co_await WaitForEndOfFrame{};
  trace.push_back("end of frame at " + std::to_string(Time::frameCount()));
}

TEST(RuntimeFrame, ATaskStartedByAMessageWaitsForTheNextFrameButNotForThisFramesEnd) {
  Runtime runtime;
  Trace trace;
  runtime.router().AddNoArgument("Controller", "Start",
                                 [&] { StartTask("from message", NextFrameFrom(trace)); });
  runtime.PostMessage("Controller", "Start", std::nullopt);
  runtime.RunFrame(0);
  // The task runs up to its first wait inside the handler. The task stage comes later in this same
  // frame, but it does not count as the next frame.
  EXPECT_EQ(trace, (Trace{"started at 1"}));
  runtime.RunFrame(1);
  // Once resumed in frame 2, the task waits for the end of that same frame and not of the one
  // after.
  EXPECT_EQ(trace, (Trace{"started at 1", "next frame at 2", "end of frame at 2"}));
}

TEST(RuntimeFrame, MessagesPostedWhileMessagesRunWaitForTheNextFrame) {
  Runtime runtime;
  int pings = 0;
  // Every ping posts another: without the cut-off this would never end.
  runtime.router().AddNoArgument("Controller", "Ping", [&] {
    ++pings;
    runtime.PostMessage("Controller", "Ping", std::nullopt);
  });
  runtime.PostMessage("Controller", "Ping", std::nullopt);
  runtime.RunFrame(0);
  EXPECT_EQ(pings, 1);
  runtime.RunFrame(1);
  EXPECT_EQ(pings, 2);
  // The ping posted by the second ping is still queued for a third frame.
  EXPECT_EQ(runtime.messages().size(), 1u);
}

TEST(RuntimeFrame, TheClockFollowsTheGivenTimesAndRefusesToRunBackwards) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Step {
    double given;
    double unscaledTime;
    float delta;
    bool logged;
  };
  // A refused time leaves the clock at its last good value, so the step to 6.0 has a delta of
  // 0.75, counted from 5.25 and not from the refused 4.0.
  const std::vector<Step> steps = {
      {5.0, 5.0, 0.0f, false},   // the first frame has no delta
      {5.25, 5.25, 0.25f, false},
      {5.25, 5.25, 0.0f, false},  // the same time again is fine
      {4.0, 5.25, 0.0f, true},    // backwards
      {nan, 5.25, 0.0f, true},
      {6.0, 6.0, 0.75f, false},
  };
  test::LogCapture log;
  Runtime runtime;
  for (size_t i = 0; i < steps.size(); ++i) {
    log.clear();
    runtime.RunFrame(steps[i].given);
    const TimeState& time = runtime.time();
    // A frame with a refused time still runs and is counted.
    EXPECT_EQ(time.frameCount, i + 1);
    EXPECT_EQ(time.unscaledTime, steps[i].unscaledTime) << "step " << i;
    EXPECT_FLOAT_EQ(time.unscaledDeltaTime, steps[i].delta) << "step " << i;
    EXPECT_EQ(log.count("earlier than the previous frame time"), steps[i].logged ? 1u : 0u)
        << "step " << i;
  }
  // This clock adds up the deltas, 0.25 + 0.75, while unscaledTime takes over the given times and
  // so starts at 5.
  EXPECT_DOUBLE_EQ(runtime.time().time, 1.0);
}

TEST(RuntimeFrame, StaticReadersSeeOnlyTheCurrentRuntime) {
  Runtime a;
  Runtime b;
  ASSERT_TRUE(b.SetScreenSize(720, 1280));
  std::vector<std::string> seen;
  auto record = [&](const char* name) {
    // The name is captured by value because the parameter is gone by the time the hook runs.
    return [&seen, name] {
      seen.push_back(std::string(name) + " " + std::to_string(Time::unscaledTime()) + " " +
                     std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()));
    };
  };
  a.SetRenderHook(record("a"));
  b.SetRenderHook(record("b"));
  a.RunFrame(1.5);
  b.RunFrame(7.0);
  // Only b was resized, so a still reports the default size.
  EXPECT_EQ(seen, (std::vector<std::string>{"a 1.500000 1080x1920", "b 7.000000 720x1280"}));
  // Between frames, nothing is current: defaults.
  EXPECT_EQ(Runtime::Current(), nullptr);
  EXPECT_EQ(Time::unscaledTime(), 0.0);
  EXPECT_EQ(Time::frameCount(), 0u);
  {
    Runtime::Scope scope(b);
    EXPECT_EQ(Time::unscaledTime(), 7.0);
    Time::SetTargetFrameRate(60);
    {
      // Scopes nest: a becomes current with its own default rate of -1, and leaving the block
      // makes b current again with its 60. The rate belongs to the runtime, not to the process.
      Runtime::Scope inner(a);
      EXPECT_EQ(Time::targetFrameRate(), -1);
    }
    EXPECT_EQ(Time::targetFrameRate(), 60);
  }
}

TEST(RuntimeFrame, InvalidScreenSizesAreRefusedAndLogged) {
  // Zero, negative, one past the limit and far past it; a single bad side is enough to refuse the
  // pair.
  const std::vector<std::pair<int, int>> invalid = {
      {0, 1920}, {1080, -1}, {ScreenState::kMaxSide + 1, 100}, {100, 1 << 30}};
  test::LogCapture log;
  Runtime runtime;
  for (auto [w, h] : invalid) {
    log.clear();
    EXPECT_FALSE(runtime.SetScreenSize(w, h));
    EXPECT_EQ(log.count("out of range"), 1u) << w << " x " << h;
    // The old size stays whole: the valid side of a refused pair is not taken over either.
    EXPECT_EQ(runtime.screen().width, 1080);
    EXPECT_EQ(runtime.screen().height, 1920);
  }
  EXPECT_FALSE(runtime.SetScreenDpi(std::nanf("")));
  EXPECT_TRUE(runtime.SetScreenDpi(420));
  EXPECT_EQ(runtime.screen().dpi, 420.0f);
}

// Two stages fail in the same frame. Each gets its own line with the stage's name, and the stages
// after them still run.
TEST(RuntimeFrame, AFailingStageIsLoggedAndTheFrameGoesOn) {
  test::LogCapture log;
  Runtime runtime;
  Trace trace;
  SceneObject::Create(runtime.scene(), "bad").AddComponent<FailingUpdate>();
  runtime.SetRenderHook([&] { throw std::runtime_error("camera lost"); });
  runtime.SetAfterFrameHook([&] { trace.push_back("after frame"); });
  runtime.RunFrame(0);
  EXPECT_EQ(log.count("Frame stage \"update\" failed: broken component"), 1u);
  EXPECT_EQ(log.count("Frame stage \"render\" failed: camera lost"), 1u);
  EXPECT_EQ(trace, (Trace{"after frame"}));
  // The frame is closed properly despite the exceptions; otherwise the next RunFrame would be
  // refused as a nested one.
  EXPECT_FALSE(runtime.inFrame());
}

TEST(RuntimeFrame, RunFrameFromInsideAFrameIsRefused) {
  test::LogCapture log;
  Runtime runtime;
  // The nested call returns without running a frame. If it did run one, this hook would call
  // itself without end.
  runtime.SetRenderHook([&] { runtime.RunFrame(99); });
  runtime.RunFrame(1);
  EXPECT_EQ(runtime.time().frameCount, 1u);
  EXPECT_EQ(log.count("RunFrame called from inside a frame"), 1u);
}

}  // namespace
}  // namespace vesk
