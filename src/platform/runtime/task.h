#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace vesk {

class TaskScheduler;

namespace detail {
// The what() of a caught failure, for log lines.
std::string DescribeFailure(const std::exception_ptr& failure);
}  // namespace detail

// A main-thread coroutine. Calling a function that returns Task runs its body at once,
// up to its first wait; the returned Task owns the suspended frame. Hand it to
// TaskScheduler::Start (or StartTask) to keep it running in the background, or co_await
// it from another task to wait until it finishes. Destroying a Task destroys its frame:
// a task that is still waiting never resumes.
//
// Waits resume on the main thread at fixed points of the frame (see Runtime::RunFrame);
// tasks waiting at the same point resume in the order in which they started waiting.
class [[nodiscard]] Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept;
  ~Task();

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }

  // Waits until the awaited task has finished; a failure escaping it is rethrown here.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    void await_suspend(Handle parent) noexcept;
    void await_resume() const;
  };
  Awaiter operator co_await() & noexcept { return {handle_}; }
  Awaiter operator co_await() && noexcept { return {handle_}; }

 private:
  friend class TaskScheduler;
  explicit Task(Handle handle) : handle_(handle) {}

  Handle handle_;
};

struct Task::promise_type {
  Task get_return_object() noexcept { return Task(Handle::from_promise(*this)); }
  std::suspend_never initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle self) noexcept;
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() noexcept { failure = std::current_exception(); }

  promise_type() = default;
  promise_type(const promise_type&) = delete;
  // Leaves whatever wait list still holds this task.
  ~promise_type();

  // The outermost task of the chain of co_awaits this task is part of.
  promise_type& root() noexcept;

  std::exception_ptr failure;
  // Set once the failure has been rethrown to an awaiting task or logged.
  bool failureReported = false;
  // The task suspended in `co_await` on this one, resumed when this one finishes.
  promise_type* parent = nullptr;
  // The scheduler whose wait lists hold this task right now, if any.
  TaskScheduler* waitingIn = nullptr;
  // Set when the scheduler owns this task (TaskScheduler::Start).
  TaskScheduler* owner = nullptr;
  uint64_t id = 0;
};

// Identifies a task handed to a scheduler. Copyable; stays harmless after the task ends.
// `co_await handle` waits until that task finishes or is stopped.
struct TaskHandle {
  uint64_t id = 0;

  bool valid() const { return id != 0; }
  bool operator==(const TaskHandle&) const = default;

  struct Awaiter {
    uint64_t id;
    bool await_ready() const noexcept;
    bool await_suspend(Task::Handle waiter) noexcept;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const noexcept { return {id}; }
};

// Resumes after the current frame has rendered (or, when the frame's end-of-frame point
// has passed already, after the next one has).
struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle waiter) noexcept;
  void await_resume() const noexcept {}
};

// Resumes in the early update of the next frame, right after host messages and
// main-thread completions have run.
struct WaitForNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle waiter) noexcept;
  void await_resume() const noexcept {}
};

// Resumes in the early update of the first later frame whose unscaled time is at least
// `seconds` past the time when the wait began.
struct WaitForSeconds {
  double seconds = 0;
  explicit WaitForSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle waiter) noexcept;
  void await_resume() const noexcept {}
};

}  // namespace vesk
