#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace vesk {

// Work posted from any thread (worker completions) to run on the main thread. The frame
// loop runs what is pending once a frame; actions posted while it runs wait for the next
// frame. A failure raised by an action is logged and the others still run.
class MainThreadDispatcher {
 public:
  void Post(std::function<void()> action);
  // Main thread only. Returns how many actions ran.
  size_t RunPending();
  size_t pendingCount() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace vesk
