#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace vesk::host {

using JobClock = std::chrono::steady_clock;

// One step of a job: what it was and when it ran.
struct TimedStep {
  std::string name;
  JobClock::time_point begin, end;
};

// The steps of one job with their start and length from the job's start, so a run shows
// where its time goes, including steps that overlap. Steps may be added from any thread.
class JobTimings {
 public:
  JobTimings() : start_(JobClock::now()) {}

  void Add(TimedStep step);
  // Adds a step from `begin` to now.
  void Add(const std::string& name, JobClock::time_point begin) { Add({name, begin, JobClock::now()}); }
  // One line per step in the order they started, then the total:
  // "idphoto: time landmarks 12 + 480 ms" (start + length, milliseconds).
  std::string Report() const;

 private:
  JobClock::time_point start_;
  mutable std::mutex mutex_;
  std::vector<TimedStep> steps_;
};

}  // namespace vesk::host
