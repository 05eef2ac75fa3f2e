#pragma once

#include <string>

namespace vesk::host {

// Ctrl-C or a kill (SIGINT, SIGTERM, SIGHUP) ends the host without running destructors, so
// the work folders and staged files that hold the user's photo and mask would stay behind.
// Install once at start-up, before any other thread starts: the signals are then taken by a
// thread of their own, which removes every registered path and exits with 128 + the signal.
void InstallInterruptCleanup();

// Paths (files or folders) to remove if the process is interrupted, until forgotten.
void RemoveOnInterrupt(const std::string& path);
void ForgetOnInterrupt(const std::string& path);

}  // namespace vesk::host
