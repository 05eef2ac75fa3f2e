/*
 * Keeps suspended coroutines in wait lists and resumes them at two points of the frame. BeginFrame
 * must set the frame number and time first, since the due test of ResumeNextFrame reads them. Each
 * pass picks its due waiters, resumes them one by one and settles in between, which reaps finished
 * tasks and resumes whoever waited for them. When a waiting promise dies, Forget blanks its
 * entries.
 */
#include "platform/runtime/task_scheduler.h"

#include <atomic>
#include <limits>

#include "platform/log/log.h"

namespace vesk {
namespace {

// Process-wide, so a handle of one engine never names a task of another.
std::atomic<uint64_t> nextTaskId{1};

void LogFailure(const std::string& name, Task::promise_type& promise) {
  if (!promise.failure || promise.failureReported) return;
  promise.failureReported = true;
  log::error("Task \"" + name + "\" failed: " + detail::DescribeFailure(promise.failure));
}

}  // namespace

TaskScheduler::~TaskScheduler() {
  // With no task counted as running, Stop destroys at once instead of deferring; otherwise the
  // loop below could spin forever. It repeats because destroying a frame may run destructors that
  // start more tasks.
  running_ = 0;
  while (!tasks_.empty()) StopAll();
  // Tasks owned elsewhere (a Task not handed over yet) may still sit in the lists.
  auto release = [](std::vector<Waiter>& list) {
    for (Waiter& w : list) {
      if (w.promise) w.promise->waitingIn = nullptr;
    }
  };
  release(nextFrame_);
  release(endOfFrame_);
  release(ready_);
  for (auto& [id, list] : taskWaiters_) release(list);
}

TaskHandle TaskScheduler::Start(std::string name, Task task) {
  if (!task.valid()) {
    log::error("Task \"" + name + "\" is empty; nothing started");
    return {};
  }
  const TaskHandle handle{nextTaskId++};
  Task::promise_type& promise = task.handle_.promise();
  // The body may have ended before the scheduler owned it, so nothing was queued in finished_; the
  // failure is logged here and the frame dies with the parameter.
  if (task.done()) {
    LogFailure(name, promise);
    return handle;
  }
  promise.owner = this;
  promise.id = handle.id;
  tasks_.emplace(handle.id, Entry{std::move(name), std::move(task)});
  return handle;
}

bool TaskScheduler::Stop(TaskHandle handle) {
  if (!tasks_.count(handle.id)) return false;
  if (handle.id == running_) {
    // Its frames are on the stack right now; destroy it once it suspends.
    stopRequested_.insert(handle.id);
  } else {
    Destroy(handle.id);
  }
  return true;
}

void TaskScheduler::StopAll() {
  // Ids are copied first because Stop erases from tasks_; an id gone by its turn is simply not
  // found.
  std::vector<uint64_t> ids;
  for (const auto& [id, entry] : tasks_) ids.push_back(id);
  for (uint64_t id : ids) Stop({id});
}

bool TaskScheduler::IsRunning(TaskHandle handle) const { return tasks_.count(handle.id) > 0; }

void TaskScheduler::BeginFrame(uint64_t frame, double unscaledTime) {
  frame_ = frame;
  now_ = unscaledTime;
}

void TaskScheduler::ResumeNextFrame() {
  RunPass(nextFrame_, [this](const Waiter& w) { return w.frame < frame_ && now_ >= w.deadline; });
}

void TaskScheduler::ResumeEndOfFrame() {
  RunPass(endOfFrame_, [](const Waiter&) { return true; });
}

template <class Due>
void TaskScheduler::RunPass(std::vector<Waiter>& list, Due due) {
  if (inPass_) {
    log::error("Tasks resumed again from inside a task; ignored");
    return;
  }
  inPass_ = true;
  Settle();
  // Waits that begin during the pass go to `list` and wait for the next pass.
  std::vector<Waiter> keep;
  batch_.clear();
  for (const Waiter& w : list) {
    if (!w.promise) continue;
    (due(w) ? batch_ : keep).push_back(w);
  }
  // Replaced before the first resume, so new waits append behind the kept ones instead of being
  // lost.
  list = std::move(keep);
  for (size_t i = 0; i < batch_.size(); ++i) {
    if (!batch_[i].promise) continue;  // destroyed by an earlier task of this pass
    const Waiter w = batch_[i];
    Resume(w);
    Settle();
  }
  batch_.clear();
  inPass_ = false;
}

void TaskScheduler::Resume(const Waiter& w) {
  w.promise->waitingIn = nullptr;
  // Read before resuming, as the promise may be gone afterwards. Zero means the chain was not
  // handed to Start, so no stop request can name it.
  const uint64_t root = w.promise->root().id;
  const uint64_t outer = running_;
  running_ = root;
  w.handle.resume();
  running_ = outer;
  if (root && stopRequested_.count(root)) Destroy(root);
}

void TaskScheduler::Settle() {
  for (;;) {
    if (!finished_.empty()) {
      const uint64_t id = finished_.front();
      finished_.erase(finished_.begin());
      auto it = tasks_.find(id);
      if (it != tasks_.end()) LogFailure(it->second.name, it->second.task.handle_.promise());
      Destroy(id);
    } else if (!ready_.empty()) {
      const Waiter w = ready_.front();
      ready_.erase(ready_.begin());
      if (w.promise) Resume(w);
    } else {
      return;
    }
  }
}

void TaskScheduler::Destroy(uint64_t id) {
  // Taken out of the map before the frame dies, so destructors running in it already see the task
  // as not running. Its waiters only move to ready_; Settle resumes them.
  auto node = tasks_.extract(id);
  if (node.empty()) return;
  stopRequested_.erase(id);
  auto waiting = taskWaiters_.extract(id);
  if (!waiting.empty()) {
    for (const Waiter& w : waiting.mapped()) {
      if (w.promise) ready_.push_back(w);
    }
  }
  // The frame dies here, with every task it awaits; they leave the lists as they go.
  Task dying = std::move(node.mapped().task);
}

void TaskScheduler::WaitNextFrame(Task::Handle waiter, double seconds) {
  Task::promise_type& promise = waiter.promise();
  promise.waitingIn = this;
  // A wait of 0.5 begun in frame 5 at time 10.0 gets deadline 10.5: frame 6 at 10.2 keeps it, a
  // later frame at 10.5 resumes it. Zero or less means no deadline, leaving only the frame test.
  const double deadline =
      seconds > 0 ? now_ + seconds : -std::numeric_limits<double>::infinity();
  nextFrame_.push_back({&promise, waiter, frame_, deadline});
}

void TaskScheduler::WaitEndOfFrame(Task::Handle waiter) {
  Task::promise_type& promise = waiter.promise();
  promise.waitingIn = this;
  endOfFrame_.push_back({&promise, waiter, frame_, 0});
}

bool TaskScheduler::WaitForTask(Task::Handle waiter, uint64_t id) {
  Task::promise_type& promise = waiter.promise();
  // Compares the root, so a nested task awaiting the handle of its own outermost task is caught
  // too; that wait could never end.
  if (promise.root().id == id) {
    log::error("A task waits for itself; it goes on without waiting");
    return false;
  }
  if (!tasks_.count(id)) return false;
  promise.waitingIn = this;
  taskWaiters_[id].push_back({&promise, waiter, frame_, 0});
  return true;
}

// Entries are nulled, not erased, because RunPass may be walking batch_ by index while a task
// destroys another.
void TaskScheduler::Forget(Task::promise_type& promise) {
  auto clear = [&promise](std::vector<Waiter>& list) {
    for (Waiter& w : list) {
      if (w.promise == &promise) w.promise = nullptr;
    }
  };
  clear(nextFrame_);
  clear(endOfFrame_);
  clear(ready_);
  clear(batch_);
  for (auto& [id, list] : taskWaiters_) clear(list);
  promise.waitingIn = nullptr;
}

TaskHandle StartTask(std::string name, Task task) {
  if (TaskScheduler* scheduler = TaskScheduler::Current()) {
    return scheduler->Start(std::move(name), std::move(task));
  }
  log::error("Task \"" + name + "\" started outside a running engine; it is dropped");
  return {};
}

bool StopTask(TaskHandle handle) {
  TaskScheduler* scheduler = TaskScheduler::Current();
  return scheduler && scheduler->Stop(handle);
}

}  // namespace vesk
