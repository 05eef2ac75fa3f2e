#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/runtime/host_message.h"

namespace vesk {

// Host messages waiting for the next frame. Any thread may post; the main thread takes
// them all at the start of a frame and runs them in the order posted.
class MessageQueue {
 public:
  // Bounds that keep a runaway host from exhausting memory between two frames.
  static constexpr size_t kMaxPending = 100000;
  static constexpr size_t kMaxArgumentBytes = size_t{16} << 20;

  // False, with a log line, when the message is refused (queue full, argument too long).
  bool Post(HostMessage message);
  std::vector<HostMessage> TakeAll();
  size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<HostMessage> pending_;
};

}  // namespace vesk
