/*
 * Hands buffers to a single lazily started thread, which zeroes and frees them in the order given.
 * Both overloads move the buffer into a job, Release queues it, and Loop runs it with the mutex
 * unlocked, so callers can keep queueing during a wipe. The queue and the two flags are read and
 * written under mutex_.
 */
#include "platform/io/wipe_beside.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>

#include "platform/io/wipe.h"

namespace vesk {
namespace {

// One thread for the whole process, started when first needed, taking buffers in the
// order given; the process's exit finishes what is queued and joins it.
class Releaser {
 public:
  static Releaser& Get() {
    static Releaser releaser;
    return releaser;
  }

  ~Releaser() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  void Release(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable() && !stopping_) {
      try {
        thread_ = std::thread([this] { Loop(); });
      } catch (const std::system_error&) {
      }
    }
    // With no thread running, the job runs on the caller's own thread, after unlocking so that
    // other callers are not held up for a whole wipe.
    if (!thread_.joinable()) {
      lock.unlock();
      job();
      return;
    }
    jobs_.push_back(std::move(job));
    lock.unlock();
    queued_.notify_one();
  }

  void WaitUntilIdle() {
    std::unique_lock lock(mutex_);
    // Loop pops a job before running it, so an empty queue alone could still mean that the last
    // buffer is being wiped.
    idle_.wait(lock, [&] { return jobs_.empty() && !running_; });
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      queued_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and everything is done
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      running_ = true;
      lock.unlock();
      job();
      job = nullptr;  // frees the buffer before the next one is taken
      lock.lock();
      running_ = false;
      if (jobs_.empty()) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable queued_, idle_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false, running_ = false;
  std::thread thread_;
};

}  // namespace

void WaitUntilFreed() { Releaser::Get().WaitUntilIdle(); }

void WipeAndFreeBeside(std::unique_ptr<uint8_t[]> bytes, size_t size) {
  if (!bytes) return;
  // std::function needs a copyable callable, which a lambda holding a unique_ptr is not; shared
  // ownership makes it one.
  std::shared_ptr<uint8_t[]> owned(std::move(bytes));
  Releaser::Get().Release([owned = std::move(owned), size]() mutable {
    WipeBytes({owned.get(), size});
    owned.reset();
  });
}

void WipeAndFreeBeside(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return;
  auto owned = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  Releaser::Get().Release([owned]() mutable {
    WipeBytes(*owned);
    owned.reset();
  });
}

}  // namespace vesk
