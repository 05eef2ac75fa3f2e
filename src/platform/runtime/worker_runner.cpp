/*
 * Runs submitted jobs one after another on a thread created on first use, or on the caller when
 * that thread cannot start. Submit counts the job under its key and queues it, Loop takes it out,
 * and Run executes it, posts its completion and then marks it finished, which wakes blocked
 * waiters. One mutex guards the queue, counters and flags, and it is released while a job runs.
 */
#include "platform/runtime/worker_runner.h"

#include <exception>
#include <system_error>
#include <utility>

#include "platform/log/log.h"

namespace vesk {

WorkerRunner::WorkerRunner(MainThreadDispatcher& completions) : completions_(completions) {}

WorkerRunner::~WorkerRunner() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so the worker cannot miss it between testing its condition and going to
    // sleep.
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

WorkerRunner::JobId WorkerRunner::Submit(std::string key, Job job, Completion completion) {
  if (!job) {
    log::error("Background job for \"" + key + "\" is empty; refused");
    return 0;
  }
  std::unique_lock lock(mutex_);
  if (stopping_) {
    log::error("Background job for \"" + key + "\" refused: the worker is shutting down");
    return 0;
  }
  // The thread starts with the first job, so engines that never write files have none.
  if (!thread_.joinable() && !threadFailed_) {
    try {
      thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error& e) {
      threadFailed_ = true;
      log::error(std::string("Worker thread could not start (") + e.what() +
                 "); background jobs run on the calling thread");
    }
  }
  Queued queued{nextId_++, std::move(key), std::move(job), std::move(completion)};
  const JobId id = queued.id;
  ++pendingByKey_[queued.key];
  if (threadFailed_) {
    // Run locks mutex_ itself and the job may submit more work, so the lock must be released
    // first.
    lock.unlock();
    Run(queued);
    return id;
  }
  queue_.push_back(std::move(queued));
  lock.unlock();
  wake_.notify_one();
  return id;
}

void WorkerRunner::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and every queued job is done
    Queued queued = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    Run(queued);
    lock.lock();
  }
}

void WorkerRunner::Run(Queued& queued) {
  bool succeeded = false;
  try {
    queued.job();
    succeeded = true;
  } catch (const std::exception& e) {
    log::error("Background job for \"" + queued.key + "\" failed: " + e.what());
  } catch (...) {
    log::error("Background job for \"" + queued.key + "\" failed: unknown exception");
  }
  queued.job = nullptr;  // release what the job captured before anyone is told it is done
  // Posted before the job counts as finished, so a frame run after WaitFor sees it.
  if (queued.completion) {
    completions_.Post([completion = std::move(queued.completion), succeeded] {
      completion(succeeded);
    });
  }
  {
    std::lock_guard lock(mutex_);
    auto it = pendingByKey_.find(queued.key);
    // Two jobs on one key count 2, then 1, and the entry goes at 0, so a present key means pending
    // work.
    if (it != pendingByKey_.end() && --it->second <= 0) pendingByKey_.erase(it);
    if (queued.id > lastFinished_) lastFinished_ = queued.id;
  }
  finished_.notify_all();
}

template <class Done>
void WorkerRunner::Block(Done done) {
  std::unique_lock lock(mutex_);
  // A job waiting on its own thread would block the thread that has to finish it.
  if (thread_.joinable() && std::this_thread::get_id() == thread_.get_id()) return;
  finished_.wait(lock, done);
}

void WorkerRunner::WaitFor(const std::string& key) {
  Block([&] { return pendingByKey_.count(key) == 0; });
}

void WorkerRunner::WaitFor(JobId job) {
  // Ids not handed out yet return at once, and so does 0, the refused id.
  Block([&] { return job >= nextId_ || lastFinished_ >= job; });
}

void WorkerRunner::WaitAll() {
  Block([&] { return lastFinished_ + 1 >= nextId_; });
}

bool WorkerRunner::IsPending(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return pendingByKey_.count(key) > 0;
}

size_t WorkerRunner::pendingCount() const {
  std::lock_guard lock(mutex_);
  // With nextId_ 6 and lastFinished_ 3, jobs 4 and 5 are left: 6 - 1 - 3 = 2, the running one
  // included.
  return static_cast<size_t>(nextId_ - 1 - lastFinished_);
}

}  // namespace vesk
