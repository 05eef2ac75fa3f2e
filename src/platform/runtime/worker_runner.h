#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/runtime/main_thread_dispatcher.h"

namespace vesk {

// Fire-and-forget work (file writes) on one background thread, in submission order.
//
// A job may name a key (a file path). WaitFor(key) blocks until every job of that key
// submitted so far has finished, so a read, delete or rewrite of a path never sees a
// half-written file. A completion runs on the main thread through the dispatcher, at the
// first frame after the job finished, with whether the job ran without raising.
//
// Destruction refuses new jobs, finishes every queued one, then joins the thread;
// completions that had not run by then are dropped unrun.
class WorkerRunner {
 public:
  using JobId = uint64_t;  // 0: refused
  using Job = std::function<void()>;
  using Completion = std::function<void(bool succeeded)>;

  explicit WorkerRunner(MainThreadDispatcher& completions);
  ~WorkerRunner();
  WorkerRunner(const WorkerRunner&) = delete;
  WorkerRunner& operator=(const WorkerRunner&) = delete;

  JobId Submit(Job job, Completion completion = {}) {
    return Submit(std::string(), std::move(job), std::move(completion));
  }
  JobId Submit(std::string key, Job job, Completion completion = {});

  // Block the calling thread. Called from a job they return at once: jobs run in order,
  // so everything submitted before the running job is already done.
  void WaitFor(const std::string& key);
  void WaitFor(JobId job);
  void WaitAll();

  bool IsPending(const std::string& key) const;
  size_t pendingCount() const;

 private:
  struct Queued {
    JobId id;
    std::string key;
    Job job;
    Completion completion;
  };

  void Loop();
  void Run(Queued& queued);
  // Waits, with the lock held, until `done` says so.
  template <class Done>
  void Block(Done done);

  MainThreadDispatcher& completions_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;      // the worker: new job or stop
  std::condition_variable finished_;  // waiters: a job finished
  std::deque<Queued> queue_;
  std::unordered_map<std::string, int> pendingByKey_;
  JobId nextId_ = 1;
  JobId lastFinished_ = 0;  // jobs finish in id order
  bool stopping_ = false;
  bool threadFailed_ = false;
  std::thread thread_;
};

}  // namespace vesk
