/*
 * Collects actions from any thread under a mutex and runs them in posting order, one batch per
 * RunPending call.
 */
#include "platform/runtime/main_thread_dispatcher.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/log/log.h"

namespace vesk {

void MainThreadDispatcher::Post(std::function<void()> action) {
  if (!action) return;
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(action));
}

size_t MainThreadDispatcher::RunPending() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Swapping out the batch lets the actions run without the lock, so an action may call Post
    // without deadlocking; what it posts joins the next batch.
    batch.swap(pending_);
  }
  for (auto& action : batch) {
    try {
      action();
    } catch (const std::exception& e) {
      log::error(std::string("Main-thread action failed: ") + e.what());
    } catch (...) {
      log::error("Main-thread action failed: unknown exception");
    }
  }
  return batch.size();
}

size_t MainThreadDispatcher::pendingCount() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace vesk
