/*
 * Counts unfinished writes per path under one mutex and lets threads sleep on a condition variable
 * until a path or folder has none.
 */
#include "history/pending_writes.h"

namespace VeskEditEngine::Common {

void PendingWrites::Begin(const std::string& path) {
  std::lock_guard lock(mutex_);
  ++pending_[path];
}

void PendingWrites::End(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(path);
    // Overlapping writes of one path add up: after two Begins the first End leaves 1 and the
    // second erases the entry, so presence alone means pending.
    if (it != pending_.end() && --it->second <= 0) pending_.erase(it);
  }
  // Waiters watch different paths, so all wake and recheck.
  finished_.notify_all();
}

bool PendingWrites::IsPending(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return pending_.count(path) > 0;
}

void PendingWrites::WaitFor(const std::string& path) const {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return pending_.count(path) == 0; });
}

void PendingWrites::WaitForFolder(std::string_view folder) const {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return !AnyUnder(folder); });
}

// Callers already hold mutex_.
bool PendingWrites::AnyUnder(std::string_view folder) const {
  for (const auto& entry : pending_) {
    if (std::string_view(entry.first).starts_with(folder)) return true;
  }
  return false;
}

}  // namespace VeskEditEngine::Common
