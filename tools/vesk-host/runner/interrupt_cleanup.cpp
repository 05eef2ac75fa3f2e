/*
 * Keeps a set of paths and deletes them when an interrupt signal arrives. The signals are blocked,
 * and a detached thread collects them with sigwait, so the deletion runs as ordinary code that may
 * lock and allocate, which a signal handler may not. One mutex guards registering, forgetting and
 * the final sweep.
 */
#include "runner/interrupt_cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace vesk::host {
namespace {

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<std::string>& Registry() {
  static std::set<std::string> paths;
  return paths;
}

sigset_t InterruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  return signals;
}

}  // namespace

void InstallInterruptCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    const sigset_t signals = InterruptSignals();
    // Threads started from now on inherit the mask, so only the waiter below takes them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
      int signal = 0;
      if (sigwait(&signals, &signal) != 0) return;
      {
        std::lock_guard lock(RegistryMutex());
        for (const std::string& path : Registry()) {
          // With an error code, a path that cannot be removed does not throw and end the sweep
          // before the remaining paths.
          std::error_code ignored;
          std::filesystem::remove_all(path, ignored);
        }
      }
      ::_exit(128 + signal);
    }).detach();
  });
}

void RemoveOnInterrupt(const std::string& path) {
  std::lock_guard lock(RegistryMutex());
  Registry().insert(path);
}

void ForgetOnInterrupt(const std::string& path) {
  std::lock_guard lock(RegistryMutex());
  Registry().erase(path);
}

}  // namespace vesk::host
