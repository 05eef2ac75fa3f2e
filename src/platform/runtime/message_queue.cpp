/*
 * Buffers host messages under a mutex until the main thread takes the whole batch, refusing those
 * that exceed the size or count limits.
 */
#include "platform/runtime/message_queue.h"

#include <string>
#include <utility>

#include "platform/log/log.h"

namespace vesk {

bool MessageQueue::Post(HostMessage message) {
  // Needs no lock, as it reads only the message and a constant. An argument of exactly
  // kMaxArgumentBytes is still accepted.
  if (message.argument && message.argument->size() > kMaxArgumentBytes) {
    log::error("Host message \"" + message.fullName() + "\" refused: its argument has " +
               std::to_string(message.argument->size()) + " bytes, more than " +
               std::to_string(kMaxArgumentBytes));
    return false;
  }
  std::lock_guard lock(mutex_);
  if (pending_.size() >= kMaxPending) {
    log::error("Host message \"" + message.fullName() + "\" refused: " +
               std::to_string(kMaxPending) + " messages are already waiting for a frame");
    return false;
  }
  pending_.push_back(std::move(message));
  return true;
}

std::vector<HostMessage> MessageQueue::TakeAll() {
  std::lock_guard lock(mutex_);
  // Leaves an empty queue behind, so messages posted while the caller works through the batch wait
  // for the next call.
  return std::exchange(pending_, {});
}

size_t MessageQueue::size() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace vesk
