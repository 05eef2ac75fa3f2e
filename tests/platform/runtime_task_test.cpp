/*
 * Drives coroutine tasks frame by frame. A body runs at once up to its first wait; RunFrame then
 * resumes next-frame waits before the render hook and end-of-frame waits after it. StartTask takes
 * no runtime argument, so the tests open a Runtime::Scope around it. Traces record the order of
 * resumption, and a counter held in the coroutine bodies shows when their frames are freed after
 * finishing, stopping or the end of the runtime.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/runtime.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

using Trace = std::vector<std::string>;

// Counts live coroutine frames: one lives in every task body below.
struct FrameCounter {
  explicit FrameCounter(int& live) : live_(live) { ++live_; }
  // Runs when the body ends and also when a suspended frame is destroyed, so both ways out lower
  // the count.
  ~FrameCounter() { --live_; }
  // Refers to the test's own variable, which must outlive the frames that hold a counter.
  int& live_;
};

// `name` is taken by value so that the coroutine frame owns it; a reference to the caller's
// temporary string would dangle after the first wait. `trace` is a reference and has to outlive
// the task.
Task Steps(std::string name, Trace& trace) {
  trace.push_back(name + "0");
  co_await WaitForEndOfFrame{};
  trace.push_back(name + "1");
  co_await WaitForNextFrame{};
  trace.push_back(name + "2");
  co_await WaitForEndOfFrame{};
  trace.push_back(name + "3");
}

TEST(RuntimeTask, TasksStartedInOneFrameResumeInStartOrderAtEveryWait) {
  Runtime runtime;
  Trace trace;
  runtime.SetRenderHook([&] { trace.push_back("render"); });
  {
    // Covers the starts alone. The frames below run after it has closed, and the tasks still
    // resume.
    Runtime::Scope scope(runtime);
    for (const char* name : {"a", "b", "c"}) StartTask(name, Steps(name, trace));
  }
  // Bodies run at once, up to their first wait.
  EXPECT_EQ(trace, (Trace{"a0", "b0", "c0"}));
  trace.clear();
  runtime.RunFrame(0);
  EXPECT_EQ(trace, (Trace{"render", "a1", "b1", "c1"}));
  trace.clear();
  runtime.RunFrame(1);
  // In the second frame the next-frame waits resume ahead of rendering and the end-of-frame waits
  // after it, with a, b, c in start order on both sides.
  EXPECT_EQ(trace, (Trace{"a2", "b2", "c2", "render", "a3", "b3", "c3"}));
  EXPECT_EQ(runtime.tasks().runningCount(), 0u);
}

Task Child(Trace& trace, int frames, bool fail) {
  for (int i = 0; i < frames; ++i) co_await WaitForEndOfFrame{};
  trace.push_back("child done");
  if (fail) throw std::runtime_error("child broke");
}

Task Parent(Trace& trace, bool childFails) {
  try {
    // An exception that leaves the child is thrown again here, in the parent, so the ordinary
    // catch below receives it.
    co_await Child(trace, 2, childFails);
    trace.push_back("parent after child");
  } catch (const std::exception& e) {
    trace.push_back(std::string("parent caught ") + e.what());
  }
  // Reads 2 in the test: the parent goes on in the same frame in which the child finishes, not one
  // later.
  trace.push_back("parent frame " + std::to_string(Time::frameCount()));
}

TEST(RuntimeTask, AwaitingATaskContinuesWhenItFinishesAndReceivesItsFailure) {
  for (bool fails : {false, true}) {
    Runtime runtime;
    Trace trace;
    Runtime::Scope scope(runtime);
    StartTask("parent", Parent(trace, fails));
    runtime.RunFrame(0);
    // The child needs two end-of-frame waits and has had one.
    EXPECT_TRUE(trace.empty());
    runtime.RunFrame(1);
    const std::string middle = fails ? "parent caught child broke" : "parent after child";
    EXPECT_EQ(trace, (Trace{"child done", middle, "parent frame 2"})) << "fails " << fails;
    EXPECT_EQ(runtime.tasks().runningCount(), 0u);
  }
}

Task WaitFrames(Trace& trace, std::string name, int frames) {
  for (int i = 0; i < frames; ++i) co_await WaitForEndOfFrame{};
  trace.push_back(name + " done at " + std::to_string(Time::frameCount()));
}

Task AwaitHandle(Trace& trace, TaskHandle other) {
  // Waits on a handle to a task that was started on its own, not on a child this body owns.
  co_await other;
  trace.push_back("waiter resumed at " + std::to_string(Time::frameCount()));
}

TEST(RuntimeTask, AwaitingAHandleResumesWhenThatTaskEndsOrIsStopped) {
  Runtime runtime;
  Runtime::Scope scope(runtime);
  Trace trace;
  // Finishing: the waiter goes on in the same pass.
  const TaskHandle worker = StartTask("worker", WaitFrames(trace, "worker", 2));
  StartTask("waiter", AwaitHandle(trace, worker));
  runtime.RunFrame(0);
  runtime.RunFrame(1);
  EXPECT_EQ(trace, (Trace{"worker done at 2", "waiter resumed at 2"}));
  // Already over: no wait at all.
  trace.clear();
  StartTask("late waiter", AwaitHandle(trace, worker));
  EXPECT_EQ(trace, (Trace{"waiter resumed at 2"}));
  // Stopped: the waiter resumes at the next resume point, the stopped task never does.
  trace.clear();
  // A hundred waits reach far past the frames run here, so stopping is what ends this task.
  const TaskHandle slow = StartTask("slow", WaitFrames(trace, "slow", 100));
  StartTask("waiter", AwaitHandle(trace, slow));
  EXPECT_TRUE(StopTask(slow));
  // The second stop reports false because the task is already over.
  EXPECT_FALSE(StopTask(slow));
  // The argument is the time, not the frame number: this is the third call, so the waiter records
  // frame 3.
  runtime.RunFrame(2);
  EXPECT_EQ(trace, (Trace{"waiter resumed at 3"}));
}

Task Counted(int& live, Trace& trace, std::string name) {
  FrameCounter counter(live);
  co_await WaitForEndOfFrame{};
  trace.push_back(name + " resumed");
  co_await WaitForEndOfFrame{};
  trace.push_back(name + " resumed again");
}

// Stops `victim` when it resumes, then goes on.
Task Stopper(Trace& trace, const TaskHandle& victim) {
  // `victim` is a reference because the test assigns the handle after this body has reached its
  // first wait; it must not be read before that.
  co_await WaitForEndOfFrame{};
  trace.push_back("stopper");
  StopTask(victim);
  trace.push_back("stopper goes on");
}

Task StopsItself(int& live, Trace& trace, const TaskHandle& self) {
  FrameCounter counter(live);
  co_await WaitForEndOfFrame{};
  // Stopping the running task does not unwind it. The body continues to its next wait and is never
  // resumed from there.
  StopTask(self);
  trace.push_back("still running after stop");
  co_await WaitForNextFrame{};
  trace.push_back("resumed after stop");
}

TEST(RuntimeTask, AStoppedTaskNeverResumesAndItsFrameIsFreed) {
  // From outside, between frames.
  {
    Runtime runtime;
    Runtime::Scope scope(runtime);
    int live = 0;
    Trace trace;
    const TaskHandle t = StartTask("t", Counted(live, trace, "t"));
    EXPECT_EQ(live, 1);
    StopTask(t);
    // The frame is released inside StopTask, without a RunFrame in between.
    EXPECT_EQ(live, 0);
    runtime.RunFrame(0);
    EXPECT_TRUE(trace.empty());
  }
  // By a task resumed earlier in the same pass.
  {
    Runtime runtime;
    Runtime::Scope scope(runtime);
    int live = 0;
    Trace trace;
    TaskHandle victim;
    // Started first so that it resumes first. The victim waits for the same point of the same
    // frame and must be skipped although it was due in that pass.
    StartTask("stopper", Stopper(trace, victim));
    victim = StartTask("victim", Counted(live, trace, "victim"));
    runtime.RunFrame(0);
    EXPECT_EQ(trace, (Trace{"stopper", "stopper goes on"}));
    EXPECT_EQ(live, 0);
  }
  // By itself: it runs on to its next wait, then it is gone.
  {
    Runtime runtime;
    Runtime::Scope scope(runtime);
    int live = 0;
    Trace trace;
    TaskHandle self;
    // The body reaches its first wait before this assignment happens, so it may read `self` only
    // after that wait.
    self = StartTask("self", StopsItself(live, trace, self));
    runtime.RunFrame(0);
    // The frame in which the next-frame wait would have resumed, had the task not been stopped.
    runtime.RunFrame(1);
    EXPECT_EQ(trace, (Trace{"still running after stop"}));
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(runtime.tasks().IsRunning(self));
  }
}

// Each level adds one counter and awaits the level below: depth 3 gives four live frames. The
// innermost never finishes, so destroying the frames is the one way the count falls again.
Task Nested(int& live, int depth) {
  FrameCounter counter(live);
  if (depth > 0) {
    co_await Nested(live, depth - 1);
  } else {
    for (;;) co_await WaitForNextFrame{};
  }
}

TEST(RuntimeTask, DestroyingTheRuntimeFreesEveryTaskFrame) {
  int live = 0;
  Task notHandedOver;
  {
    Runtime runtime;
    Runtime::Scope scope(runtime);
    StartTask("nested", Nested(live, 3));
    StartTask("flat", Nested(live, 0));
    // Never passed to StartTask, yet its two frames count below, because calling the coroutine
    // already runs its body up to the first wait.
    notHandedOver = Nested(live, 1);
    runtime.RunFrame(0);
    EXPECT_EQ(live, 4 + 1 + 2);
  }
  // The runtime freed the 4 + 1 frames it was given; the remaining two belong to the Task variable
  // outside the block.
  EXPECT_EQ(live, 2);
  // A task kept outside outlives its runtime harmlessly.
  notHandedOver = Task();
  EXPECT_EQ(live, 0);
}

Task Throws(bool beforeWaiting) {
  // With `beforeWaiting` the exception leaves the body before any frame has run, otherwise in the
  // middle of RunFrame. Both have to end in the log and not in the caller.
  if (!beforeWaiting) co_await WaitForEndOfFrame{};
  throw std::runtime_error("no face found");
}

TEST(RuntimeTask, AFailureIsLoggedWithTheTaskNameAndOthersGoOn) {
  for (bool beforeWaiting : {true, false}) {
    test::LogCapture log;
    Runtime runtime;
    Runtime::Scope scope(runtime);
    Trace trace;
    StartTask("detect faces", Throws(beforeWaiting));
    StartTask("other", WaitFrames(trace, "other", 2));
    runtime.RunFrame(0);
    runtime.RunFrame(1);
    EXPECT_EQ(log.count("Task \"detect faces\" failed: no face found"), 1u)
        << "before waiting " << beforeWaiting;
    EXPECT_EQ(trace, (Trace{"other done at 2"}));
  }
}

Task Timed(Trace& trace, double seconds) {
  co_await WaitForSeconds(seconds);
  trace.push_back("resumed at " + std::to_string(Time::frameCount()));
}

TEST(RuntimeTask, WaitForSecondsResumesAtTheFirstFrameThatLateAndNeverTheSameFrame) {
  Runtime runtime;
  Runtime::Scope scope(runtime);
  Trace trace;
  runtime.RunFrame(10.0);          // frame 1
  // Due at 10.0 + 0.5 = 10.5, so the frames at 10.2 and 10.4 pass it by and frame 4 resumes it.
  // The zero wait is due at once but still resumes no earlier than frame 2.
  StartTask("half", Timed(trace, 0.5));
  StartTask("zero", Timed(trace, 0));
  runtime.RunFrame(10.2);          // frame 2
  runtime.RunFrame(10.4);          // frame 3
  runtime.RunFrame(10.5);          // frame 4
  EXPECT_EQ(trace, (Trace{"resumed at 2", "resumed at 4"}));
}

Task AwaitOwnHandle(Trace& trace, const TaskHandle& self) {
  co_await WaitForEndOfFrame{};
  // A task cannot finish while it waits for its own end. The await is logged and completes, so the
  // body goes on.
  co_await self;
  trace.push_back("went on");
}

TEST(RuntimeTask, ATaskAwaitingItselfIsLoggedAndGoesOn) {
  test::LogCapture log;
  Runtime runtime;
  Runtime::Scope scope(runtime);
  Trace trace;
  TaskHandle self;
  self = StartTask("self", AwaitOwnHandle(trace, self));
  runtime.RunFrame(0);
  EXPECT_EQ(trace, (Trace{"went on"}));
  EXPECT_EQ(log.count("waits for itself"), 1u);
}

}  // namespace
}  // namespace vesk
