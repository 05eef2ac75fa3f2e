#pragma once

#include <coroutine>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/runtime/task.h"

namespace vesk {

// Runs the main-thread tasks of one engine instance. The frame loop calls BeginFrame,
// ResumeNextFrame (early update) and ResumeEndOfFrame once a frame; a task failure is
// caught and logged with the task's name, and the engine goes on. Destroying the
// scheduler destroys every task it still holds.
class TaskScheduler {
 public:
  TaskScheduler() = default;
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  // The scheduler of the engine current on this thread, or null (see Runtime::Current).
  static TaskScheduler* Current();

  // Takes over `task`, which has already run up to its first wait. A task that finished
  // there is reaped at once (its failure logged) and the handle is no longer running.
  TaskHandle Start(std::string name, Task task);
  // Destroys the task: it never resumes, and tasks awaiting it resume at the next
  // resume point. A task that stops itself (or the chain it runs in) is destroyed as
  // soon as it suspends. False when the handle names no running task.
  bool Stop(TaskHandle handle);
  void StopAll();
  bool IsRunning(TaskHandle handle) const;
  size_t runningCount() const { return tasks_.size(); }

  // Frame loop.
  void BeginFrame(uint64_t frame, double unscaledTime);
  void ResumeNextFrame();
  void ResumeEndOfFrame();

 private:
  friend struct Task::promise_type;
  friend struct TaskHandle;
  friend struct WaitForEndOfFrame;
  friend struct WaitForNextFrame;
  friend struct WaitForSeconds;

  struct Waiter {
    Task::promise_type* promise;  // null once the task is gone
    std::coroutine_handle<> handle;
    uint64_t frame;               // frame in which the wait began
    double deadline;              // unscaled time; WaitForSeconds only
  };
  struct Entry {
    std::string name;
    Task task;
  };

  void WaitNextFrame(Task::Handle waiter, double seconds);
  void WaitEndOfFrame(Task::Handle waiter);
  // False (and logged) when the waiter would wait for its own chain.
  bool WaitForTask(Task::Handle waiter, uint64_t id);
  void Forget(Task::promise_type& promise);
  void OnRootFinished(uint64_t id) { finished_.push_back(id); }

  template <class Due>
  void RunPass(std::vector<Waiter>& list, Due due);
  void Resume(const Waiter& waiter);
  // Reaps finished tasks and resumes tasks waiting for them until nothing is left.
  void Settle();
  void Destroy(uint64_t id);

  std::map<uint64_t, Entry> tasks_;
  std::vector<Waiter> nextFrame_;
  std::vector<Waiter> endOfFrame_;
  std::vector<Waiter> ready_;
  std::vector<Waiter> batch_;  // the waiters the running pass resumes
  std::unordered_map<uint64_t, std::vector<Waiter>> taskWaiters_;
  std::vector<uint64_t> finished_;
  std::set<uint64_t> stopRequested_;
  uint64_t running_ = 0;  // the started task whose chain is executing, if any
  uint64_t frame_ = 0;
  double now_ = 0;
  bool inPass_ = false;
};

// Start / stop on the scheduler current on this thread. Without one the task is
// destroyed with a log line and the handle is empty.
TaskHandle StartTask(std::string name, Task task);
bool StopTask(TaskHandle handle);

}  // namespace vesk
