#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace VeskEditEngine::Common {

// The file paths whose background writes have not finished yet. Writers mark a path when
// they hand its write to the worker and unmark it when the write is done; readers,
// deleters and synchronous writers of a path wait for it first, so nobody ever sees a
// file whose write is still running. Any thread.
class PendingWrites {
 public:
  void Begin(const std::string& path);
  void End(const std::string& path);

  bool IsPending(const std::string& path) const;
  void WaitFor(const std::string& path) const;
  // Waits until no path that starts with `folder` is pending.
  void WaitForFolder(std::string_view folder) const;

 private:
  bool AnyUnder(std::string_view folder) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable finished_;
  std::unordered_map<std::string, int> pending_;
};

}  // namespace VeskEditEngine::Common
