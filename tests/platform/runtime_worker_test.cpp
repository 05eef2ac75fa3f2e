/*
 * Checks the background runner. Submit queues a job, with an optional key and an optional
 * completion; jobs run one after another off the main thread, and completions come back through
 * the dispatcher to run in the next frame. WaitFor and WaitAll block until jobs are done but leave
 * completions queued. Tests that need no frames build a WorkerRunner directly on a
 * MainThreadDispatcher.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/runtime.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

TEST(RuntimeWorker, JobsRunInOrderOffTheMainThreadAndCompleteOnItInTheNextFrame) {
  test::LogCapture log;
  Runtime runtime;
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<int> order;  // written by the worker only
  std::vector<std::string> completions;
  for (int i = 0; i < 20; ++i) {
    runtime.worker().Submit(
        "file" + std::to_string(i % 3),
        [&order, i, mainThread] {
          EXPECT_NE(std::this_thread::get_id(), mainThread);
          order.push_back(i);
          if (i == 7) throw std::runtime_error("disk full");
        },
        [&completions, i, mainThread](bool ok) {
          EXPECT_EQ(std::this_thread::get_id(), mainThread);
          completions.push_back(std::to_string(i) + (ok ? " ok" : " failed"));
        });
  }
  // `order` is a plain vector, so it may be read here only once the worker has finished its jobs.
  runtime.worker().WaitAll();
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(completions.empty());
  runtime.RunFrame(0);
  ASSERT_EQ(completions.size(), 20u);
  EXPECT_EQ(completions[7], "7 failed");
  EXPECT_EQ(completions[8], "8 ok");
  // Job 7 has the key "file1" because 7 % 3 is 1. Its failure is logged and passed to its
  // completion as false, and job 8 runs as usual.
  EXPECT_EQ(log.count("Background job for \"file1\" failed: disk full"), 1u);
}

TEST(RuntimeWorker, WaitForAKeyBlocksUntilThatKeysJobsAreDone) {
  MainThreadDispatcher dispatcher;
  // Built on the dispatcher, which is declared first and therefore destroyed last.
  WorkerRunner worker(dispatcher);
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  std::atomic<bool> written{false};
  // Holds the worker until the gate opens, which keeps both jobs pending for the checks below.
  worker.Submit("a.png", [open] { open.wait(); });
  worker.Submit("b.png", [&written] {
    // Keeps the job unfinished for a while, so a WaitFor that returned early would find `written`
    // still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    written = true;
  });
  // Nothing of "c.png" is pending, so this returns while the worker is stuck on "a.png".
  worker.WaitFor("c.png");
  EXPECT_TRUE(worker.IsPending("a.png"));
  EXPECT_TRUE(worker.IsPending("b.png"));
  gate.set_value();
  worker.WaitFor("b.png");
  EXPECT_TRUE(written);
  // Jobs run in order, so waiting for "b.png" has covered "a.png" as well.
  EXPECT_FALSE(worker.IsPending("a.png"));
  EXPECT_EQ(worker.pendingCount(), 0u);
}

TEST(RuntimeWorker, WaitingFromInsideAJobReturnsAtOnce) {
  MainThreadDispatcher dispatcher;
  WorkerRunner worker(dispatcher);
  std::atomic<bool> reached{false};
  worker.Submit("x", [&] {
    // The job is itself pending under "x" until it returns; really waiting for it would never end.
    worker.WaitFor("x");
    worker.WaitAll();
    reached = true;
  });
  worker.WaitAll();
  EXPECT_TRUE(reached);
}

TEST(RuntimeWorker, DestructionFinishesQueuedJobsAndDropsTheirCompletions) {
  std::atomic<int> done{0};
  auto token = std::make_shared<int>(0);
  {
    Runtime runtime;
    // Occupies the worker so that jobs are still queued when the runtime is destroyed.
    runtime.worker().Submit([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    for (int i = 0; i < 50; ++i) {
      runtime.worker().Submit("k", [&done] { ++done; }, [token](bool) { ++*token; });
    }
  }
  EXPECT_EQ(done, 50);
  // Completions belong to an engine that is gone: never run, but released.
  EXPECT_EQ(*token, 0);
  // Each of the 50 completions held a copy of the pointer; a count of one means they were all
  // destroyed.
  EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
}  // namespace vesk
