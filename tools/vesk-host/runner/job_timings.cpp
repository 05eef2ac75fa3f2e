/*
 * Collects timed steps under a mutex and prints them relative to the job's start.
 */
#include "runner/job_timings.h"

#include <algorithm>
#include <cstdio>

namespace vesk::host {

void JobTimings::Add(TimedStep step) {
  const std::lock_guard lock(mutex_);
  steps_.push_back(std::move(step));
}

std::string JobTimings::Report() const {
  const auto ms = [](JobClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  // The list is copied under the lock but sorted and formatted outside it, so a thread adding a
  // step waits for the copy alone.
  std::vector<TimedStep> steps;
  {
    const std::lock_guard lock(mutex_);
    steps = steps_;
  }
  // Steps are stored in the order they were added; equal start times keep that order.
  std::stable_sort(steps.begin(), steps.end(), [](const TimedStep& a, const TimedStep& b) { return a.begin < b.begin; });
  std::string report;
  char line[160];
  for (const TimedStep& step : steps) {
    std::snprintf(line, sizeof line, "idphoto: time %s %.0f + %.0f ms\n", step.name.c_str(), ms(step.begin - start_),
                  ms(step.end - step.begin));
    report += line;
  }
  std::snprintf(line, sizeof line, "idphoto: time total %.0f ms\n", ms(JobClock::now() - start_));
  return report + line;
}

}  // namespace vesk::host
